// The save upload job against the supplier emulator: packing on the IO thread, the cover upload
// as the supplier receives it (journal), the result rule for accepted and refused uploads, and a
// packing failure that sends nothing. The test thread plays the UI thread.
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "base/ostler_thread.h"
#include "net/request_loop.h"
#include "saves/file_tree.h"
#include "saves/save_text_ids.h"
#include "saves/upload_job.h"
#include "support/emulator_client.h"
#include "support/supplier_emulator.h"

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

// Streams the file into SHA-256 through the QIODevice overload and returns lowercase hex. It
// returns an empty string when the file cannot be opened.
QString Sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return QString::fromLatin1(hash.result().toHex());
}

class UploadJobTest : public ::testing::Test {
 protected:
  // Gtest skips the test body once an ASSERT fails here, so no job runs against an emulator that
  // failed to start. Service calls are pointed at the emulator before the IO thread starts. The
  // world folder then gets a 3 MiB random Level.sav, a 20000-byte LevelMeta.sav and one 5000-byte
  // player file.
  void SetUp() override {
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::UseEmulatorForServiceCalls(emulator_);
    io_.Start();
    tree_.Write(QStringLiteral("world/Level.sav"), testing::RandomBytes(3 * 1024 * 1024, 5));
    tree_.Write(QStringLiteral("world/LevelMeta.sav"), testing::TextBytes(20000));
    tree_.Write(QStringLiteral("world/Players/00000001.sav"), testing::TextBytes(5000));
  }
  // Puts the default service calls back so that the next test does not reach this emulator.
  void TearDown() override { test::RestoreDefaultServiceCalls(); }

  // Each run gets a fresh job: the folder to pack, the emulator's serial as token, and the archive
  // path inside the temporary tree.
  std::shared_ptr<UploadJob> NewJob(const QString& folder) {
    auto job = std::make_shared<UploadJob>();
    job->save_folder = folder;
    job->token = emulator_.serial();
    job->archive_path = tree_.Path(QStringLiteral("PalSavedInfo.zip"));
    return job;
  }

  // Runs the job on the IO thread and waits for its reply here.
  UploadJob Run(std::shared_ptr<UploadJob> job) {
    // Set by the reply callback on this thread; loop_ keeps running events until it turns true.
    bool replied = false;
    UploadJob finished;
    // The reply is tied to this owner and is dropped once the owner is gone. The owner therefore
    // has to outlive the wait below.
    QObject owner;
    EXPECT_TRUE(StartUploadJob(
        job, &owner,
        [&](const UploadJob& done) {
          // The test thread stands in for the UI thread, so replies must arrive here.
          EXPECT_TRUE(OstlerThread::IsCurrentThread(OstlerThread::UI));
          finished = done;
          replied = true;
        },
        [this](UploadPhase phase, qint64 done, qint64 total) {
          // Progress runs on the IO thread. Only finished phases are counted (done == total),
          // packing and sending separately.
          EXPECT_TRUE(OstlerThread::IsCurrentThread(OstlerThread::IO));
          if (done == total) ++(phase == UploadPhase::kPacking ? packed_ : sent_);
        }));
    // The wait's result is checked so that a wait ending without a reply fails the test; finished
    // is then a default-constructed job.
    EXPECT_TRUE(loop_.RunUntil([&] { return replied; }));
    return finished;
  }

  // Runs the test thread's events, which is where replies meant for the UI thread are delivered.
  test::RequestLoop loop_;
  OstlerThreadImpl io_{OstlerThread::IO};
  SupplierEmulator emulator_;
  testing::FileTree tree_;
  // Atomic because they are written on the IO thread and read on the test thread.
  std::atomic<int> packed_{0};
  std::atomic<int> sent_{0};
};

TEST_F(UploadJobTest, AcceptedUploadCarriesTheArchiveTheSupplierExpects) {
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))));
  EXPECT_TRUE(done.result);
  EXPECT_EQ(done.status, 200);
  EXPECT_TRUE(done.error_text.isEmpty());
  // Both counters above zero show that packing and sending each reached done == total.
  EXPECT_GT(packed_.load(), 0);
  EXPECT_GT(sent_.load(), 0);

  // The emulator journals each request it received, so one entry means exactly one upload and no
  // other call.
  const QList<test::JournalEntry> journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].endpoint, QStringLiteral("SavedGameCover"));
  EXPECT_EQ(journal[0].verdict, QStringLiteral("ok"));
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();
  ASSERT_EQ(journal[0].parts.size(), 1);
  // The single uploaded part must hash the same as the archive still at archive_path, so a
  // successful job keeps its archive.
  EXPECT_EQ(journal[0].parts[0].sha256, Sha256Of(done.archive_path));

  // The archive the supplier kept unpacks to the save folder.
  QProcess check;
  // An external Python script, named by a build macro, compares the archive the emulator saved
  // with the world folder and prints JSON.
  check.start(QStringLiteral("python3"),
              {QStringLiteral(QUILLET_CHECK_ARCHIVE_SCRIPT), journal[0].parts[0].saved_as,
               tree_.Path(QStringLiteral("world"))});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_TRUE(check.readAllStandardOutput().contains("\"all_match\": true"));
}

struct RefusalCase {
  const char* label;
  Fault fault;
};

class UploadRefusalTest : public UploadJobTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

// A refusal leaves error_text empty, unlike a packing failure. A journal of one entry shows the
// upload was sent once, without a retry.
TEST_P(UploadRefusalTest, LeavesResultFalseWithoutErrorText) {
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), GetParam().fault));
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("world"))));
  EXPECT_FALSE(done.result);
  EXPECT_TRUE(done.error_text.isEmpty()) << done.error_text.toStdString();
  EXPECT_EQ(emulator_.Journal().size(), 1);
}

// Covers a 500 ErrorCommon reply, success 0, success given as a string, an HTML page, an empty 200
// body and a dropped connection. Each label becomes the gtest test name.
INSTANTIATE_TEST_SUITE_P(
    Replies, UploadRefusalTest,
    ::testing::Values(RefusalCase{"ServerError", Fault::ErrorCommon(500, QStringLiteral("Busy"))},
                      RefusalCase{"SuccessZero", Fault::Body(200, "{\"success\":0}")},
                      RefusalCase{"SuccessNotANumber", Fault::Body(200, "{\"success\":\"1\"}")},
                      RefusalCase{"HtmlPage", Fault::Html(200)},
                      RefusalCase{"EmptyBody", Fault::Empty(200)},
                      RefusalCase{"DroppedConnection", Fault::Drop()}),
    [](const ::testing::TestParamInfo<RefusalCase>& param_info) { return param_info.param.label; });

// Packing a folder that does not exist ends with the zip failure text id, no request at all, and
// no archive left behind.
TEST_F(UploadJobTest, PackingFailureSendsNothingAndNamesTheZipText) {
  const UploadJob done = Run(NewJob(tree_.Path(QStringLiteral("missing"))));
  EXPECT_FALSE(done.result);
  EXPECT_EQ(done.error_text, QString::fromLatin1(text_ids::kZipFileFailed));
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_FALSE(QFile::exists(done.archive_path));
}

TEST_F(UploadJobTest, ReplyIsDroppedWhenItsOwnerIsGone) {
  bool replied = false;
  std::atomic<bool> ran{false};
  auto job = NewJob(tree_.Path(QStringLiteral("world")));
  {
    // The owner is destroyed as soon as this block ends, right after the job is started.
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
  // One journal entry and ran == true show that the upload and its progress reports went ahead
  // without the owner.
  EXPECT_EQ(emulator_.Journal().size(), 1);
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(replied);
}

}  // namespace
}  // namespace quillet
