// The save upload job against the supplier emulator: packing on the IO thread, the cover upload
// as the supplier receives it (journal), the result rule for accepted and refused uploads, a
// packing failure that sends nothing, cancel while packing and while sending (nothing complete
// reaches the supplier), and the upload archive's private folder, removed afterwards in every
// case. The test thread plays the UI thread.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "actions/upload_job.h"
#include "base/ostler_thread.h"
#include "net/request_loop.h"
#include "saves/file_tree.h"
#include "saves/save_text_ids.h"
#include "service/text_ids.h"
#include "support/emulator_client.h"
#include "support/file_bytes.h"
#include "support/supplier_emulator.h"

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

QString Sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return QString::fromLatin1(hash.result().toHex());
}

class UploadJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cache_ = qgetenv("XDG_CACHE_HOME");
    saved_tmpdir_ = qgetenv("TMPDIR");
    qputenv("XDG_CACHE_HOME", tree_.Path(QStringLiteral("cache")).toUtf8());
    qputenv("TMPDIR", tree_.MakeDir(QStringLiteral("tmp")).toUtf8());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::UseEmulatorForServiceCalls(emulator_);
    io_.Start();
    tree_.Write(QStringLiteral("world/Level.sav"), testing::RandomBytes(3 * 1024 * 1024, 5));
    tree_.Write(QStringLiteral("world/LevelMeta.sav"), testing::TextBytes(20000));
    tree_.Write(QStringLiteral("world/Players/00000001.sav"), testing::TextBytes(5000));
  }
  void TearDown() override {
    test::RestoreDefaultServiceCalls();
    qputenv("XDG_CACHE_HOME", saved_cache_);
    qputenv("TMPDIR", saved_tmpdir_);
  }

  // No upload reached the supplier complete: no journal entry with an accepted upload, and no
  // upload in its state.
  void ExpectNoCompleteUpload() {
    for (const test::JournalEntry& entry : emulator_.Journal()) {
      EXPECT_NE(entry.verdict, QStringLiteral("ok")) << entry.request_line.toStdString();
      EXPECT_TRUE(entry.parts.isEmpty());
    }
    EXPECT_TRUE(emulator_.State().value(QStringLiteral("uploads")).toArray().isEmpty());
  }

  std::shared_ptr<UploadJob> NewJob(const QString& folder) {
    auto job = std::make_shared<UploadJob>();
    job->save_folder = folder;
    job->token = emulator_.serial();
    job->archive_path = tree_.Path(QStringLiteral("PalSavedInfo.zip"));
    return job;
  }

  // Runs the job on the IO thread and waits for its reply here.
  // `cancel_at` set: the job's cancel flag is raised (on the IO thread, as the UI thread would)
  // once that phase has done some bytes.
  UploadJob Run(std::shared_ptr<UploadJob> job, std::optional<UploadPhase> cancel_at = {}) {
    bool replied = false;
    UploadJob finished;
    QObject owner;
    EXPECT_TRUE(StartUploadJob(
        job, &owner,
        [&](const UploadJob& done) {
          EXPECT_TRUE(OstlerThread::IsCurrentThread(OstlerThread::UI));
          finished = done;
          replied = true;
        },
        [this, job, cancel_at](UploadPhase phase, qint64 done, qint64 total) {
          EXPECT_TRUE(OstlerThread::IsCurrentThread(OstlerThread::IO));
          if (total > 0 && done == total) ++(phase == UploadPhase::kPacking ? packed_ : sent_);
          // While it is sent, the archive stands at its path, owner-only, in an owner-only folder.
          if (phase == UploadPhase::kSending && !archive_mode_) NoteModes(job->archive_path);
          if (cancel_at && phase == *cancel_at && done > 0 && done < total)
            job->cancel->store(true);
        }));
    EXPECT_TRUE(loop_.RunUntil([&] { return replied; }));
    return finished;
  }

  void NoteModes(const QString& archive_path) {
#ifndef _WIN32  // the Linux file modes; Windows gives the rights with the user's folders
    struct stat meta {};
    if (::stat(QFile::encodeName(archive_path).constData(), &meta) == 0)
      archive_mode_ = meta.st_mode & 07777;
    const QString folder = QFileInfo(archive_path).absolutePath();
    if (::lstat(QFile::encodeName(folder).constData(), &meta) == 0)
      folder_mode_ = meta.st_mode & 07777;
#else
    (void)archive_path;
#endif
  }

  test::RequestLoop loop_;
  OstlerThreadImpl io_{OstlerThread::IO};
  SupplierEmulator emulator_;
  testing::FileTree tree_;
  std::atomic<int> packed_{0};
  std::atomic<int> sent_{0};
  std::atomic<unsigned> archive_mode_{0};
  std::atomic<unsigned> folder_mode_{0};
  QByteArray saved_cache_;
  QByteArray saved_tmpdir_;
};

TEST_F(UploadJobTest, AcceptedUploadCarriesTheArchiveTheSupplierExpects) {
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))));
  EXPECT_TRUE(done.result);
  EXPECT_EQ(done.status, 200);
  EXPECT_TRUE(done.error_text.isEmpty());
  EXPECT_GT(packed_.load(), 0);
  EXPECT_GT(sent_.load(), 0);

  const QList<test::JournalEntry> journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].endpoint, QStringLiteral("SavedGameCover"));
  EXPECT_EQ(journal[0].verdict, QStringLiteral("ok"));
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();
  ASSERT_EQ(journal[0].parts.size(), 1);
  EXPECT_EQ(journal[0].parts[0].sha256, Sha256Of(journal[0].parts[0].saved_as));
  EXPECT_FALSE(QFileInfo::exists(done.archive_path)) << "removed after the upload";

  // The archive the supplier kept unpacks to the save folder.
  QProcess check;
  check.start(QStringLiteral("python3"),
              {QStringLiteral(QUILLET_CHECK_ARCHIVE_SCRIPT), journal[0].parts[0].saved_as,
               tree_.Path(QStringLiteral("world"))});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_TRUE(check.readAllStandardOutput().contains("\"all_match\": true"));
}

// The supplier read the whole archive and closed the connection without an answer: it may hold
// the archive and be replacing the save, which the job reports as such.
TEST_F(UploadJobTest, AConnectionDroppedAfterTheWholeArchiveMayHaveReplacedTheSave) {
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), Fault::Drop()));
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))));
  EXPECT_FALSE(done.result);
  EXPECT_TRUE(done.sent_without_answer);
  EXPECT_FALSE(done.cancelled);
  EXPECT_EQ(done.error_text, QLatin1String(text_ids::kErrNoAnswer));
  EXPECT_EQ(emulator_.State().value(QStringLiteral("uploads")).toArray().size(), 1);
}

struct RefusalCase {
  const char* label;
  Fault fault;
};

class UploadRefusalTest : public UploadJobTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UploadRefusalTest, LeavesResultFalseWithoutErrorText) {
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), GetParam().fault));
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))));
  EXPECT_FALSE(done.result);
  EXPECT_TRUE(done.error_text.isEmpty()) << done.error_text.toStdString();
  EXPECT_FALSE(done.cancelled);
  EXPECT_EQ(emulator_.Journal().size(), 1);
  EXPECT_FALSE(QFileInfo::exists(done.archive_path)) << "removed whatever the result";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UploadRefusalTest,
    ::testing::Values(RefusalCase{"ServerError", Fault::ErrorCommon(500, QStringLiteral("Busy"))},
                      RefusalCase{"SuccessZero", Fault::Body(200, "{\"success\":0}")},
                      RefusalCase{"SuccessNotANumber", Fault::Body(200, "{\"success\":\"1\"}")},
                      RefusalCase{"HtmlPage", Fault::Html(200)},
                      RefusalCase{"EmptyBody", Fault::Empty(200)}),
    [](const ::testing::TestParamInfo<RefusalCase>& param_info) { return param_info.param.label; });

TEST_F(UploadJobTest, PackingFailureSendsNothingAndNamesTheZipText) {
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("missing"))));
  EXPECT_FALSE(done.result);
  EXPECT_EQ(done.error_text, QString::fromLatin1(text_ids::kZipFileFailed));
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_FALSE(QFile::exists(done.archive_path));
}

TEST_F(UploadJobTest, DefaultArchiveLivesInThePrivateFolderAndPlantsAtTheOldPathChangeNothing) {
  // Another user's file and link where the archive used to go, in the shared temporary folder.
  const QString old_path = QDir::tempPath() + QStringLiteral("/PalSavedInfo.zip");
  const QString victim = tree_.Write(QStringLiteral("victim.txt"), "not yours");
  ASSERT_TRUE(QFile::link(victim, old_path));

  auto job = NewJob(tree_.Path(QStringLiteral("world")));
  job->archive_path.clear();
  const UploadJob done = Run(job);
  EXPECT_TRUE(done.result);
  const QString folder = tree_.Path(QStringLiteral("cache/quillet"));
  const QFileInfo archive(done.archive_path);
  EXPECT_EQ(archive.fileName(), QStringLiteral("PalSavedInfo.zip"));
  EXPECT_EQ(QFileInfo(archive.absolutePath()).absolutePath(), folder)
      << "in a folder of the job's own inside the private folder: "
      << done.archive_path.toStdString();
  EXPECT_EQ(archive_mode_.load(), 0600u) << "sent from there, owner-only";
  EXPECT_EQ(folder_mode_.load(), 0700u);
  EXPECT_FALSE(QFileInfo::exists(done.archive_path)) << "and removed after the upload";
#ifndef _WIN32  // not run on Windows (tests/windows/CMakeLists.txt)
  struct stat meta {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &meta), 0);
  EXPECT_EQ(meta.st_mode & 07777, 0700u);
#endif
  EXPECT_TRUE(
      QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      << "the job's folder is gone too";
  EXPECT_TRUE(QFileInfo(old_path).isSymLink());
  EXPECT_EQ(test::ReadAll(victim), QByteArray("not yours"));
  ASSERT_EQ(emulator_.Journal().size(), 1);
}

// Two uploads at once (the window and a CLI run) must not replace or remove each other's archive
// between packing and sending: each packs into a folder of its own, removed afterwards.
TEST_F(UploadJobTest, EachJobHasItsOwnArchiveFolderRemovedAfterwards) {
  auto first = NewJob(tree_.Path(QStringLiteral("world")));
  auto second = NewJob(tree_.Path(QStringLiteral("world")));
  first->archive_path.clear();
  second->archive_path.clear();
  // Both queued before either runs; the supplier refuses the first upload it gets.
  Fault busy_once = Fault::ErrorCommon(500, QStringLiteral("Busy"));
  busy_once.count = 1;
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), busy_once));
  int replies = 0;
  QObject owner;
  std::vector<UploadJob> finished;
  for (const auto& job : {first, second}) {
    ASSERT_TRUE(StartUploadJob(job, &owner, [&](const UploadJob& done) {
      finished.push_back(done);
      ++replies;
    }));
  }
  ASSERT_TRUE(loop_.RunUntil([&] { return replies == 2; }));
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_NE(finished[0].archive_path, finished[1].archive_path);
  const QString private_folder = tree_.Path(QStringLiteral("cache/quillet"));
  for (const UploadJob& done : finished) {
    const QFileInfo archive(done.archive_path);
    EXPECT_EQ(archive.fileName(), QStringLiteral("PalSavedInfo.zip"));
    EXPECT_EQ(QFileInfo(archive.absolutePath()).absolutePath(), private_folder);
    EXPECT_FALSE(QFileInfo::exists(archive.absolutePath()))
        << "removed whatever the result: " << done.archive_path.toStdString();
  }
  EXPECT_EQ(finished[0].result, !finished[1].result) << "one refused, one accepted";
  EXPECT_EQ(emulator_.Journal().size(), 2);
  EXPECT_TRUE(QDir(private_folder)
                  .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

TEST_F(UploadJobTest, CancelWhilePackingSendsNothing) {
  tree_.Write(QStringLiteral("world/Level.sav"), testing::RandomBytes(16 * 1024 * 1024, 6));
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))), UploadPhase::kPacking);
  EXPECT_TRUE(done.cancelled);
  EXPECT_FALSE(done.result);
  EXPECT_TRUE(done.error_text.isEmpty());
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(done.archive_path));
  EXPECT_EQ(
      QDir(tree_.Path()).entryList({QStringLiteral("PalSavedInfo*")}, QDir::Files | QDir::Hidden),
      QStringList())
      << "no temporary archive left";
}

TEST_F(UploadJobTest, CancelWhileSendingAbortsTheTransferBeforeItIsComplete) {
  // Larger than what the loopback socket's buffers take in at once, so that the cancel comes
  // while bytes are still waiting to be handed over.
  tree_.Write(QStringLiteral("world/Level.sav"), testing::RandomBytes(24 * 1024 * 1024, 7));
  Fault slow_link;
  slow_link.read_bytes_per_sec = 1024 * 1024;
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), slow_link));
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))), UploadPhase::kSending);
  EXPECT_TRUE(done.cancelled);
  EXPECT_FALSE(done.result);
  EXPECT_TRUE(done.error_text.isEmpty());
  EXPECT_EQ(sent_.load(), 0) << "the request never went out whole";
  ExpectNoCompleteUpload();
  EXPECT_FALSE(QFileInfo::exists(done.archive_path));
}

TEST_F(UploadJobTest, CancelBeforeStartDoesNothing) {
  auto job = NewJob(tree_.Path(QStringLiteral("world")));
  job->cancel->store(true);
  const UploadJob done = Run(job);
  EXPECT_TRUE(done.cancelled);
  EXPECT_FALSE(done.result);
  EXPECT_EQ(packed_.load(), 0);
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

TEST_F(UploadJobTest, ReplyIsDroppedWhenItsOwnerIsGone) {
  bool replied = false;
  std::atomic<bool> ran{false};
  auto job = NewJob(tree_.Path(QStringLiteral("world")));
  {
    QObject owner;
    ASSERT_TRUE(StartUploadJob(
        job, &owner, [&](const UploadJob&) { replied = true; },
        [&](UploadPhase, qint64, qint64) { ran = true; }));
  }
  // The job still runs to its end; only the reply is dropped. A marker task queued behind it on
  // the IO thread replies after the job's own reply would have run.
  bool marker = false;
  ASSERT_TRUE(OstlerThread::PostTaskAndReply(
      OstlerThread::IO, QUILLET_FROM_HERE, [] {}, [&] { marker = true; }));
  EXPECT_TRUE(loop_.RunUntil([&] { return marker; }));
  EXPECT_EQ(emulator_.Journal().size(), 1);
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace quillet
