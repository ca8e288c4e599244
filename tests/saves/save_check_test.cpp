// The check before an upload over small real world folders written here: present and missing
// files, the game's save header of every .sav (the header bytes are built in the test from the
// layout the game writes), the upload's size with its backup part (what the packer packs: no
// FIFOs, no links leading out), the WorldOption.sav warning, and a folder picked through a link.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "saves/file_tree.h"
#include "saves/save_archive.h"
#include "saves/save_check.h"

namespace quillet {
namespace {

using testing::FileTree;

// A .sav as the game writes it: uncompressed and compressed length (32-bit little-endian each),
// "PlZ", the save type, then the compressed body.
QByteArray GameSave(int body_size, char type = 0x32) {
  QByteArray bytes(8, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(body_size * 3), bytes.data());
  qToLittleEndian<quint32>(static_cast<quint32>(body_size), bytes.data() + 4);
  bytes += "PlZ";
  bytes += type;
  bytes += QByteArray(body_size, 'x');
  return bytes;
}

class SaveCheckTest : public ::testing::Test {
 protected:
  QString World() const { return tree_.Path(QStringLiteral("world")); }
  void WriteGoodWorld() {
    tree_.Write(QStringLiteral("world/Level.sav"), GameSave(1000, 0x31));
    tree_.Write(QStringLiteral("world/LevelMeta.sav"), GameSave(100));
    tree_.Write(QStringLiteral("world/Players/0001.sav"), GameSave(50));
  }
  FileTree tree_;
};

TEST_F(SaveCheckTest, CompleteWorldHasNoWarningsAndCountsItsBytes) {
  WriteGoodWorld();
  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_TRUE(report.folder_readable);
  EXPECT_TRUE(report.has_level);
  EXPECT_TRUE(report.has_level_meta);
  EXPECT_TRUE(report.has_players);
  EXPECT_FALSE(report.has_world_option);
  EXPECT_TRUE(report.bad_headers.isEmpty());
  EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join('\n').toStdString();
  EXPECT_EQ(report.total_bytes, (12 + 1000) + (12 + 100) + (12 + 50));
  EXPECT_EQ(report.backup_bytes, 0);
  EXPECT_TRUE(report.can_upload());
}

TEST_F(SaveCheckTest, BadHeadersAreNamedAndBackupBytesCounted) {
  WriteGoodWorld();
  QByteArray wrong_type = GameSave(10);
  wrong_type[11] = 0x33;
  QByteArray wrong_magic = GameSave(10);
  wrong_magic[9] = 'L';  // "PLZ"
  tree_.Write(QStringLiteral("world/Players/0002.sav"), wrong_type);
  tree_.Write(QStringLiteral("world/Players/0003.sav"), wrong_magic);
  tree_.Write(QStringLiteral("world/Players/0004.sav"), "PlZ2");  // too short
  tree_.Write(QStringLiteral("world/backup/world/2024.05.01-12.00.00/Level.sav"), GameSave(400));
  tree_.Write(QStringLiteral("world/notes.txt"), "not a save");

  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_EQ(report.bad_headers,
            (QStringList{"Players/0002.sav", "Players/0003.sav", "Players/0004.sav"}));
  EXPECT_EQ(report.warnings.size(), 3);
  for (const QString& name : report.bad_headers) {
    EXPECT_TRUE(report.warnings.join('\n').contains(name)) << name.toStdString();
  }
  EXPECT_EQ(report.backup_bytes, 412);
  EXPECT_EQ(report.total_bytes, 1012 + 112 + 62 + 22 + 22 + 4 + 412 + 10);
  EXPECT_TRUE(report.can_upload()) << "problems other than a missing Level.sav are warnings";
}

// The magic and type pairs the game writes ("PlZ" 1 and 2, and "PlM" 1 of its newer versions)
// pass; anything else is named.
TEST_F(SaveCheckTest, EachSaveHeaderTheGameWritesPassesAndOthersAreNamed) {
  struct Case {
    const char* magic;
    char type;
    bool passes;
  };
  const Case cases[] = {{"PlZ", 0x31, true},  {"PlZ", 0x32, true},  {"PlM", 0x31, true},
                        {"PlM", 0x32, false}, {"PlZ", 0x30, false}, {"PlN", 0x31, false},
                        {"plm", 0x31, false}};
  WriteGoodWorld();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + char(c.type));
    QByteArray bytes = GameSave(64);
    bytes.replace(8, 3, c.magic);
    bytes[11] = c.type;
    tree_.Write(QStringLiteral("world/Level.sav"), bytes);
    const SaveCheckReport report = CheckSaveFolder(World());
    EXPECT_EQ(report.bad_headers.isEmpty(), c.passes) << report.bad_headers.join(' ').toStdString();
    EXPECT_TRUE(report.can_upload());
  }
}

// The folder named relative to the current folder, as "saves check W" gives it.
TEST_F(SaveCheckTest, RelativeFolderNameGivesTheSameReport) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("world/backup/world/2024.05.01-12.00.00/Level.sav"), GameSave(400));
  const SaveCheckReport absolute = CheckSaveFolder(World());
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(tree_.Path(QString())));
  const SaveCheckReport relative = CheckSaveFolder(QStringLiteral("world"));
  QDir::setCurrent(previous);
  EXPECT_TRUE(relative.warnings.isEmpty()) << relative.warnings.join('\n').toStdString();
  EXPECT_EQ(relative.bad_headers, absolute.bad_headers);
  EXPECT_EQ(relative.total_bytes, absolute.total_bytes);
  EXPECT_EQ(relative.backup_bytes, 412);
}

// A FIFO where a player's save would be: reading it would wait for a writer that never comes.
TEST_F(SaveCheckTest, FifoNamedLikeASaveIsPassedOverWithoutWaiting) {
  WriteGoodWorld();
  const QString fifo = tree_.Path(QStringLiteral("world/Players/x.sav"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  std::packaged_task<SaveCheckReport()> task([this] { return CheckSaveFolder(World()); });
  std::future<SaveCheckReport> result = task.get_future();
  std::thread checker(std::move(task));
  const bool prompt = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!prompt) {
    // Opening the FIFO's other end (and closing it) ends the check's wait, so the test ends.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  checker.join();
  ASSERT_TRUE(prompt) << "the check waited on the FIFO";
  const SaveCheckReport report = result.get();
  EXPECT_TRUE(report.bad_headers.isEmpty()) << report.bad_headers.join(' ').toStdString();
  EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join('\n').toStdString();
  EXPECT_EQ(report.total_bytes, (12 + 1000) + (12 + 100) + (12 + 50)) << "the FIFO is not packed";
}

// The size told is what the packer packs: links to files inside the folder count (their headers
// read through the link), links leading out and entries that are not files do not.
TEST_F(SaveCheckTest, CountsWhatThePackerPacks) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("outside.sav"), GameSave(5000));
  ASSERT_TRUE(QFile::link(tree_.Path(QStringLiteral("outside.sav")),
                          tree_.Path(QStringLiteral("world/Players/0002.sav"))));
  ASSERT_TRUE(QFile::link(tree_.Path(QStringLiteral("world/LevelMeta.sav")),
                          tree_.Path(QStringLiteral("world/Players/0003.sav"))));
  ASSERT_EQ(::mkfifo(QFile::encodeName(tree_.Path(QStringLiteral("world/pipe"))).constData(), 0600),
            0);
  tree_.Write(QStringLiteral("world/backup/world/1/Level.sav"), GameSave(300));

  const SaveCheckReport report = CheckSaveFolder(World());
  PackStats stats;
  ASSERT_TRUE(PackSaveFolder(World(), tree_.Path(QStringLiteral("out.zip")), {}, nullptr, &stats));
  EXPECT_EQ(report.total_bytes, stats.input_bytes);
  EXPECT_EQ(report.total_bytes, (12 + 1000) + 2 * (12 + 100) + (12 + 50) + (12 + 300));
  EXPECT_EQ(report.backup_bytes, 12 + 300);
  EXPECT_TRUE(report.bad_headers.isEmpty()) << report.bad_headers.join(' ').toStdString();
}

// A world picked through a link to it (the packer and the folder test accept it).
TEST_F(SaveCheckTest, LinkToAWorldGivesTheWorldsReport) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("world/Players/0002.sav"), "not a game save");
  tree_.Write(QStringLiteral("world/backup/world/1/Level.sav"), GameSave(400));
  const QString link = tree_.Path(QStringLiteral("picked"));
  ASSERT_TRUE(QFile::link(World(), link));

  const SaveCheckReport world = CheckSaveFolder(World());
  const SaveCheckReport linked = CheckSaveFolder(link);
  EXPECT_TRUE(linked.folder_readable);
  EXPECT_TRUE(linked.can_upload());
  EXPECT_EQ(linked.has_level_meta, world.has_level_meta);
  EXPECT_EQ(linked.has_players, world.has_players);
  EXPECT_EQ(linked.bad_headers, QStringList{QStringLiteral("Players/0002.sav")});
  EXPECT_EQ(linked.total_bytes, world.total_bytes);
  EXPECT_EQ(linked.backup_bytes, 412);
  EXPECT_EQ(linked.warnings, world.warnings);
}

struct MissingCase {
  const char* label;
  const char* remove;  // relative to the world, removed from a complete world
  const char* named;   // the warning names this
  bool can_upload;
};

class SaveCheckMissingTest : public SaveCheckTest,
                             public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SaveCheckMissingTest, WarnsNamingTheFile) {
  WriteGoodWorld();
  const QString path = World() + u'/' + QString::fromLatin1(GetParam().remove);
  ASSERT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_EQ(report.can_upload(), GetParam().can_upload);
  ASSERT_EQ(report.warnings.size(), 1) << report.warnings.join('\n').toStdString();
  EXPECT_TRUE(report.warnings[0].contains(QString::fromLatin1(GetParam().named)))
      << report.warnings[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveCheckMissingTest,
    ::testing::Values(MissingCase{"Level", "Level.sav", "Level.sav", false},
                      MissingCase{"LevelMeta", "LevelMeta.sav", "LevelMeta.sav", true},
                      MissingCase{"Players", "Players", "Players/", true}),
    [](const ::testing::TestParamInfo<MissingCase>& param_info) { return param_info.param.label; });

TEST_F(SaveCheckTest, WorldOptionWarnsThatItOverridesServerSettings) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("world/WorldOption.sav"), GameSave(20));
  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_TRUE(report.has_world_option);
  ASSERT_EQ(report.warnings.size(), 1);
  EXPECT_TRUE(report.warnings[0].startsWith(QStringLiteral("WorldOption.sav")));
  EXPECT_TRUE(report.warnings[0].contains(QStringLiteral("overrides the server's world settings")));
  EXPECT_TRUE(report.can_upload());
}

TEST_F(SaveCheckTest, PlayersFileAndMissingFolderCannotBeUploaded) {
  tree_.Write(QStringLiteral("world/Level.sav"), GameSave(10));
  tree_.Write(QStringLiteral("world/Players"), "a file, not a folder");
  EXPECT_FALSE(CheckSaveFolder(World()).has_players);

  const SaveCheckReport missing = CheckSaveFolder(tree_.Path(QStringLiteral("nothing")));
  EXPECT_FALSE(missing.folder_readable);
  EXPECT_FALSE(missing.can_upload());
  EXPECT_EQ(missing.warnings.size(), 1);
}

}  // namespace
}  // namespace quillet
