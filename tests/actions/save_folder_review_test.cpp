// The review of a save folder before an upload over real world folders written here in the game's
// layout (Level.sav, LevelMeta.sav, Players/*.sav, WorldOption.sav, backup/) and process tables
// shaped like /proc: its findings, refusal and offers for each kind of folder, the same review
// judged for what the owner leaves out without reading the folder again, and the session's upload
// that takes the review while the folder is as it was read (packing exactly the files reviewed,
// read back by Python's zipfile) and reviews it again once a file changed. The test thread plays
// the UI thread.
#include "actions/save_folder_review.h"
#include "actions/server_session.h"
#include "base/ostler_thread.h"
#include "net/request_loop.h"
#include "saves/file_tree.h"
#include "saves/save_detection.h"
#include "saves/save_text_ids.h"
#include "support/emulator_client.h"
#include "support/supplier_emulator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quillet {
namespace {

using testing::FileTree;
using testing::SaveFileBytes;
using testing::TextBytes;

// The game under Proton, as its process shows in /proc.
const QByteArray kProtonGame(
    "Z:\\home\\u\\.local\\share\\Steam\\steamapps\\common\\Palworld\\Pal\\Binaries\\Win64\\"
    "Palworld-Win64-Shipping.exe\0-useperfthreads\0",
    118);

// A complete world in the game's layout.
void WriteWorld(FileTree* tree) {
  tree->Write(QStringLiteral("world/Level.sav"), SaveFileBytes(4000, 1));
  tree->Write(QStringLiteral("world/LevelMeta.sav"), SaveFileBytes(300, 2));
  tree->Write(QStringLiteral("world/Players/0A1B2C3D000000000000000000000000.sav"),
              SaveFileBytes(500, 3));
}

struct ReviewCase {
  const char* label;
  std::function<void(FileTree* tree)> change;  // after WriteWorld
  bool game_running;
  bool is_save_folder;
  const char* refusal;  // the refusal's text (a text id or the check's line); null: none
  bool offers_world_option;
  bool offers_backups;
  QStringList warnings_start;  // each warning, in order, starts so
};

class SaveFolderReviewTable : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(SaveFolderReviewTable, FindingsRefusalAndOffers) {
  const ReviewCase& c = GetParam();
  FileTree tree;
  WriteWorld(&tree);
  if (c.change) c.change(&tree);
  FileTree proc;
  proc.Write(QStringLiteral("1/cmdline"), QByteArray("/sbin/init\0", 11));
  if (c.game_running) proc.Write(QStringLiteral("4242/cmdline"), kProtonGame);

  const auto review = SaveFolderReview::Make(tree.Path(QStringLiteral("world")), {}, proc.Path());
  EXPECT_EQ(review->is_save_folder(), c.is_save_folder);
  // The one rule of what a save folder is, also as detection applies it.
  EXPECT_EQ(IsValidSaveFolder(tree.Path(QStringLiteral("world"))), c.is_save_folder);
  const std::optional<ActionOutcome> refusal = review->refusal();
  ASSERT_EQ(refusal.has_value(), c.refusal != nullptr);
  if (refusal) {
    EXPECT_EQ(refusal->result, ActionResult::kRefused);
    EXPECT_EQ(refusal->message.Resolve({}), QLatin1String(c.refusal));
  }
  EXPECT_EQ(review->offers_without_world_option(), c.offers_world_option);
  EXPECT_EQ(review->offers_without_backups(), c.offers_backups);
  EXPECT_EQ(review->asks_before_upload(), c.offers_world_option || c.offers_backups);
  const QStringList warnings = review->warnings();
  ASSERT_EQ(warnings.size(), c.warnings_start.size()) << warnings.join('\n').toStdString();
  for (qsizetype i = 0; i < warnings.size(); ++i)
    EXPECT_TRUE(warnings[i].startsWith(c.warnings_start[i])) << warnings[i].toStdString();
  EXPECT_EQ(review->running().size(), c.game_running ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SaveFolderReviewTable,
    ::testing::Values(
        ReviewCase{"World", nullptr, false, true, nullptr, false, false, {}},
        ReviewCase{
            "NoLevel",
            [](FileTree* tree) { QFile::remove(tree->Path(QStringLiteral("world/Level.sav"))); },
            false,
            true,
            "Level.sav is missing: the world cannot be uploaded.",
            false,
            false,
            {}},
        ReviewCase{"EmptyLevel",
                   [](FileTree* tree) { tree->Write(QStringLiteral("world/Level.sav"), ""); },
                   false,
                   true,
                   "Level.sav is cut short: it may have been copied while the game was writing it.",
                   false,
                   false,
                   {}},
        ReviewCase{"WorldOptionAndBackups",
                   [](FileTree* tree) {
                     tree->Write(QStringLiteral("world/WorldOption.sav"), SaveFileBytes(200, 4));
                     tree->Write(QStringLiteral("world/backup/world/2024.01.01-10.00.00/Level.sav"),
                                 SaveFileBytes(4000, 5));
                   },
                   false,
                   true,
                   nullptr,
                   true,
                   true,
                   {"WorldOption.sav is present"}},
        ReviewCase{
            "GameRunning", nullptr, true, true, nullptr, false, false, {"Palworld is running"}},
        // Warnings come with the game's first, then the check's, each naming its file.
        ReviewCase{"GameRunningAndNoLevelMeta",
                   [](FileTree* tree) {
                     QFile::remove(tree->Path(QStringLiteral("world/LevelMeta.sav")));
                   },
                   true,
                   true,
                   nullptr,
                   false,
                   false,
                   {"Palworld is running", "LevelMeta.sav is missing"}},
        ReviewCase{"NoPlayersFolder",
                   [](FileTree* tree) {
                     QDir(tree->Path(QStringLiteral("world/Players"))).removeRecursively();
                   },
                   false,
                   false,
                   text_ids::kAddSaveFailed,
                   false,
                   false,
                   {}},
        ReviewCase{
            "Missing",
            [](FileTree* tree) { QDir(tree->Path(QStringLiteral("world"))).removeRecursively(); },
            false,
            false,
            text_ids::kAddSaveFailed,
            false,
            false,
            {}}),
    [](const ::testing::TestParamInfo<ReviewCase>& param_info) { return param_info.param.label; });

// What the owner leaves out is judged from the same read: the folder may be gone by then.
TEST(SaveFolderReviewTest, AFilterIsJudgedFromTheOneRead) {
  FileTree tree;
  WriteWorld(&tree);
  tree.Write(QStringLiteral("world/WorldOption.sav"), SaveFileBytes(200, 4));
  tree.Write(QStringLiteral("world/backup/world/1/Level.sav"), SaveFileBytes(4000, 5));
  const QString world = tree.Path(QStringLiteral("world"));
  const auto review = SaveFolderReview::Make(world);
  ASSERT_FALSE(review->refusal());
  EXPECT_TRUE(review->StillCurrent());

  PackFilter both;
  both.without_world_option = true;
  both.without_backups = true;
  const SaveCheckReport fresh = CheckSaveFolder(world, both);
  ASSERT_TRUE(QDir(world).removeRecursively());
  EXPECT_FALSE(review->StillCurrent());
  const auto lean = review->WithFilter(both);
  EXPECT_EQ(lean->folder(), world);
  EXPECT_FALSE(lean->asks_before_upload());
  EXPECT_FALSE(lean->refusal());
  EXPECT_EQ(lean->check().saved_bytes, fresh.saved_bytes);
  EXPECT_EQ(lean->check().total_bytes, fresh.total_bytes);
  EXPECT_EQ(lean->check().warnings, fresh.warnings);
  EXPECT_EQ(lean->check().total_bytes, review->check().total_bytes - lean->check().saved_bytes);
  QStringList packed;
  for (const SaveSourceFile& file : lean->packed_files()) packed << file.name;
  EXPECT_EQ(packed, (QStringList{"Level.sav", "LevelMeta.sav",
                                 "Players/0A1B2C3D000000000000000000000000.sav"}));
  // The first review still offers both.
  EXPECT_TRUE(review->offers_without_world_option());
  EXPECT_TRUE(review->offers_without_backups());
}

// The entry names of the archive the supplier received last, read by Python's zipfile.
QStringList ReceivedEntries(const test::SupplierEmulator& emulator) {
  const QJsonArray uploads = emulator.State().value(QStringLiteral("uploads")).toArray();
  if (uploads.isEmpty()) return {QStringLiteral("(nothing received)")};
  const QString path = uploads.last().toObject().value(QStringLiteral("path")).toString();
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1])"
                               ".namelist()))"),
                path});
  if (!python.waitForFinished(60000) || python.exitCode() != 0)
    return {QStringLiteral("(unreadable)")};
  QStringList names =
      QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  names.sort();
  return names;
}

class ReviewedUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::UseEmulatorForServiceCalls(emulator_);
    saved_cache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", tree_.MakeDir(QStringLiteral("cache")).toUtf8());
    io_.Start();
    WriteWorld(&tree_);
    ServerSession::Options options;
    options.clock = [this] { return now_; };
    options.restart_record_file = folder_.filePath(QStringLiteral("last-restart"));
    options.action_lock_file = folder_.filePath(QStringLiteral("action.lock"));
    options.local_settings_file = folder_.filePath(QStringLiteral("local.ini"));
    session_ = std::make_unique<ServerSession>(options);
    session_->SetSerial(emulator_.serial());
  }
  void TearDown() override {
    session_.reset();
    test::RestoreDefaultServiceCalls();
    qputenv("XDG_CACHE_HOME", saved_cache_);
  }

  ActionOutcome Upload(const std::shared_ptr<const SaveFolderReview>& review) {
    UploadRequest request(review->folder(), review->filter());
    request.review = review;
    std::optional<ActionOutcome> outcome;
    session_->Upload(request, [&](const ActionOutcome& done) { outcome = done; });
    EXPECT_TRUE(loop_.RunUntil([&] { return outcome.has_value(); }));
    now_ += 181;  // past the cool-down the upload started
    return outcome.value_or(ActionOutcome::Failed({}));
  }

  QString World() const { return tree_.Path(QStringLiteral("world")); }

  test::RequestLoop loop_;
  OstlerThreadImpl io_{OstlerThread::IO};
  test::SupplierEmulator emulator_;
  QTemporaryDir folder_;
  FileTree tree_;
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<ServerSession> session_;
  QByteArray saved_cache_;
};

// A file added after the review is not packed: the archive holds exactly the files reviewed.
TEST_F(ReviewedUploadTest, TheSessionPacksExactlyTheFilesReviewed) {
  const auto review = SaveFolderReview::Make(World());
  tree_.Write(QStringLiteral("world/Players/FFFFFFFF000000000000000000000000.sav"), "PlM");
  ASSERT_TRUE(review->StillCurrent());
  EXPECT_TRUE(Upload(review).ok());
  EXPECT_EQ(
      ReceivedEntries(emulator_),
      (QStringList{"Level.sav", "LevelMeta.sav", "Players/0A1B2C3D000000000000000000000000.sav"}));

  // Left out as the owner chose on the same review.
  tree_.Write(QStringLiteral("world/WorldOption.sav"), SaveFileBytes(200, 4));
  const auto with_option = SaveFolderReview::Make(World());
  ASSERT_TRUE(with_option->offers_without_world_option());
  PackFilter filter;
  filter.without_world_option = true;
  EXPECT_TRUE(Upload(with_option->WithFilter(filter)).ok());
  EXPECT_FALSE(ReceivedEntries(emulator_).contains(QStringLiteral("WorldOption.sav")));
  EXPECT_TRUE(ReceivedEntries(emulator_).contains(
      QStringLiteral("Players/FFFFFFFF000000000000000000000000.sav")));
}

// A file written after the review (the game saved meanwhile) makes the session review the folder
// again: a Level.sav cut short since is refused with the check's line, and nothing is sent.
TEST_F(ReviewedUploadTest, AFolderChangedSinceTheReviewIsReviewedAgain) {
  const auto review = SaveFolderReview::Make(World());
  ASSERT_FALSE(review->refusal());
  tree_.Write(QStringLiteral("world/Level.sav"), "");
  EXPECT_FALSE(review->StillCurrent());
  const ActionOutcome refused = Upload(review);
  EXPECT_EQ(refused.result, ActionResult::kRefused);
  EXPECT_EQ(refused.message.Resolve({}),
            "Level.sav is cut short: it may have been copied while the game was writing it.");
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  // Written whole again: the folder is reviewed anew and goes.
  tree_.Write(QStringLiteral("world/Level.sav"), SaveFileBytes(6000, 9));
  EXPECT_TRUE(Upload(review).ok());
  EXPECT_EQ(emulator_.State().value(QStringLiteral("uploads")).toArray().size(), 1);
  EXPECT_EQ(
      ReceivedEntries(emulator_),
      (QStringList{"Level.sav", "LevelMeta.sav", "Players/0A1B2C3D000000000000000000000000.sav"}));
}

}  // namespace
}  // namespace quillet
