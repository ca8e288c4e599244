// The check before an upload over small real world folders written here: present and missing
// files, the game's save header of every .sav (the header bytes are built in the test from the
// layout the game writes), the upload's size with its backup part (what the packer packs: no
// FIFOs, no links leading out), the WorldOption.sav warning, and a folder picked through a link.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "saves/file_tree.h"
#include "saves/save_archive.h"
#include "saves/save_check.h"
#include "saves/save_detection.h"

namespace quillet {
namespace {

using testing::FileTree;

// A save header as the game writes it: uncompressed and compressed length (32-bit little-endian
// each), the 3-byte magic and the save type.
QByteArray Header(quint32 uncompressed, quint32 compressed, const char* magic, char type) {
  QByteArray bytes(8, '\0');
  qToLittleEndian<quint32>(uncompressed, bytes.data());
  qToLittleEndian<quint32>(compressed, bytes.data() + 4);
  return bytes + QByteArray(magic, 3) + type;
}

// A single-stream save ("PlZ" 0x31 or "PlM" 0x31): the compressed length is the body's.
QByteArray SingleStream(const char* magic, int body_size) {
  return Header(static_cast<quint32>(body_size * 3), static_cast<quint32>(body_size), magic, 0x31) +
         QByteArray(body_size, 'x');
}

// "PlZ" 0x32: the stored length is the one after the first inflate, not the body's.
QByteArray DoubleZlib(int body_size) {
  return Header(static_cast<quint32>(body_size * 9), static_cast<quint32>(body_size * 3), "PlZ",
                0x32) +
         QByteArray(body_size, 'y');
}

// An outer "CNK" header of 12 bytes before a whole save; `magic_at_eight` puts "CNK" where the
// other headers keep their magic instead of at the start.
QByteArray ChunkWrapped(const QByteArray& inner, bool magic_at_eight = false) {
  const QByteArray outer = magic_at_eight ? Header(static_cast<quint32>(inner.size() * 3),
                                                   static_cast<quint32>(inner.size()), "CNK", 0x31)
                                          : QByteArray("CNK") + QByteArray(9, '\x01');
  return outer + inner;
}

QByteArray GameSave(int body_size, char type = 0x32) {
  return type == 0x31 ? SingleStream("PlZ", body_size) : DoubleZlib(body_size);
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
  EXPECT_EQ(report.bad_headers, QStringList{"Players/0004.sav"});
  EXPECT_EQ(report.unrecognised, (QStringList{"Players/0002.sav", "Players/0003.sav"}))
      << "an unknown magic or save type is not called broken";
  EXPECT_EQ(report.warnings.size(), 3);
  for (const QString& name : report.bad_headers + report.unrecognised) {
    EXPECT_TRUE(report.warnings.join('\n').contains(name)) << name.toStdString();
  }
  EXPECT_TRUE(report.warnings.contains(CutShortText("Players/0004.sav")));
  EXPECT_EQ(report.backup_bytes, 412);
  EXPECT_EQ(report.total_bytes, 1012 + 112 + 62 + 22 + 22 + 4 + 412 + 10);
  EXPECT_TRUE(report.can_upload()) << "problems other than a broken Level.sav are warnings";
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
    // The lengths fit the form the type byte names.
    QByteArray bytes = c.type == 0x32 ? DoubleZlib(64) : SingleStream("PlZ", 64);
    bytes.replace(8, 3, c.magic);
    bytes[11] = c.type;
    tree_.Write(QStringLiteral("world/Level.sav"), bytes);
    const SaveCheckReport report = CheckSaveFolder(World());
    const bool named = report.warnings.join('\n').contains(QStringLiteral("Level.sav"));
    EXPECT_EQ(!named, c.passes) << report.warnings.join('\n').toStdString();
    // An unknown form is unrecognised, not broken: it does not stop the upload.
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
  tree_.Write(QStringLiteral("world/Players/0002.sav"), "PlM");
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
  const QString named = QString::fromLatin1(GetParam().named);
  if (GetParam().can_upload) {
    EXPECT_TRUE(report.blocking_reason.isEmpty()) << report.blocking_reason.toStdString();
    ASSERT_EQ(report.warnings.size(), 1) << report.warnings.join('\n').toStdString();
    EXPECT_TRUE(report.warnings[0].contains(named)) << report.warnings[0].toStdString();
  } else {
    EXPECT_TRUE(report.blocking_reason.startsWith(named)) << report.blocking_reason.toStdString();
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join('\n').toStdString();
  }
}

// A missing Players/ fails the folder test of the upload as well, so the check stops there too.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveCheckMissingTest,
    ::testing::Values(MissingCase{"Level", "Level.sav", "Level.sav", false},
                      MissingCase{"LevelMeta", "LevelMeta.sav", "LevelMeta.sav", true},
                      MissingCase{"Players", "Players", "Players/", false}),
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
  EXPECT_TRUE(missing.blocking_reason.startsWith(QStringLiteral("The folder cannot be read")))
      << missing.blocking_reason.toStdString();
}

struct HeaderCase {
  const char* label;
  QByteArray bytes;
  SaveHeaderVerdict verdict;
};

QByteArray Chopped(const QByteArray& bytes) { return bytes.chopped(1); }

std::vector<HeaderCase> HeaderCases() {
  return {
      {"PlzOneStream", SingleStream("PlZ", 700), SaveHeaderVerdict::kSound},
      {"PlzTwoStreams", DoubleZlib(700), SaveHeaderVerdict::kSound},
      {"PlmOodle", SingleStream("PlM", 700), SaveHeaderVerdict::kSound},
      {"ChunkWrappedPlm", ChunkWrapped(SingleStream("PlM", 700)), SaveHeaderVerdict::kSound},
      {"ChunkWrappedPlzTwo", ChunkWrapped(DoubleZlib(70)), SaveHeaderVerdict::kSound},
      {"ChunkMagicAtEight", ChunkWrapped(SingleStream("PlZ", 70), true), SaveHeaderVerdict::kSound},
      {"PlzOneStreamCutByOne", Chopped(SingleStream("PlZ", 700)), SaveHeaderVerdict::kCutShort},
      {"PlmCutByOne", Chopped(SingleStream("PlM", 700)), SaveHeaderVerdict::kCutShort},
      {"ChunkWrappedCutByOne", Chopped(ChunkWrapped(SingleStream("PlM", 700))),
       SaveHeaderVerdict::kCutShort},
      {"PlzTwoStreamsHeaderOnly", DoubleZlib(0), SaveHeaderVerdict::kCutShort},
      {"ChunkHeaderOnly", ChunkWrapped(QByteArray()), SaveHeaderVerdict::kCutShort},
      {"HeaderCutShort", SingleStream("PlM", 700).left(11), SaveHeaderVerdict::kCutShort},
      {"Empty", QByteArray(), SaveHeaderVerdict::kCutShort},
      {"Zeros", QByteArray(4096, '\0'), SaveHeaderVerdict::kDamaged},
      {"ChunkAroundZeros", ChunkWrapped(QByteArray(4096, '\0')), SaveHeaderVerdict::kDamaged},
      {"PlmLongerThanItsHeaderSays", SingleStream("PlM", 700) + 'x', SaveHeaderVerdict::kDamaged},
      {"UnknownMagic", Header(30, 18, "GVS", 0x31) + QByteArray(18, 'z'),
       SaveHeaderVerdict::kUnrecognised},
      {"UnknownSaveType", Header(30, 18, "PlM", 0x39) + QByteArray(18, 'z'),
       SaveHeaderVerdict::kUnrecognised},
  };
}

class SaveHeaderTest : public SaveCheckTest, public ::testing::WithParamInterface<HeaderCase> {};

// Judged from the bytes alone, and as a player file of a world: a broken one is named as cut
// short or damaged, an unknown one as unrecognised, and neither stops the upload.
TEST_P(SaveHeaderTest, JudgesTheHeaderAsTheGameWritesIt) {
  const HeaderCase& header = GetParam();
  EXPECT_EQ(JudgeSaveHeader(header.bytes.left(kSaveHeaderReadSize), header.bytes.size()),
            header.verdict);

  WriteGoodWorld();
  tree_.Write(QStringLiteral("world/Players/0002.sav"), header.bytes);
  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_TRUE(report.can_upload()) << report.blocking_reason.toStdString();
  const QString name = QStringLiteral("Players/0002.sav");
  switch (header.verdict) {
    case SaveHeaderVerdict::kSound:
      EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join('\n').toStdString();
      break;
    case SaveHeaderVerdict::kCutShort:
      EXPECT_EQ(report.warnings, QStringList{CutShortText(name)});
      EXPECT_EQ(report.bad_headers, QStringList{name});
      break;
    case SaveHeaderVerdict::kDamaged:
      ASSERT_EQ(report.warnings.size(), 1);
      EXPECT_TRUE(report.warnings[0].startsWith(name + QStringLiteral(" is damaged")))
          << report.warnings[0].toStdString();
      EXPECT_EQ(report.bad_headers, QStringList{name});
      break;
    case SaveHeaderVerdict::kUnrecognised:
      ASSERT_EQ(report.warnings.size(), 1);
      EXPECT_TRUE(report.warnings[0].contains(QStringLiteral("does not recognise")));
      EXPECT_EQ(report.unrecognised, QStringList{name});
      EXPECT_TRUE(report.bad_headers.isEmpty());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveHeaderTest, ::testing::ValuesIn(HeaderCases()),
                         [](const ::testing::TestParamInfo<HeaderCase>& param_info) {
                           return param_info.param.label;
                         });

struct LevelCase {
  const char* label;
  QByteArray bytes;
  bool can_upload;
  const char* reason_start;  // the blocking reason starts so (when it cannot be uploaded)
};

class SaveCheckLevelTest : public SaveCheckTest, public ::testing::WithParamInterface<LevelCase> {};

// A Level.sav that is empty, cut short or damaged would replace the server's world with a broken
// one: the upload stops with the file named. One the tool does not recognise goes up with a
// warning.
TEST_P(SaveCheckLevelTest, BrokenLevelStopsTheUpload) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("world/Level.sav"), GetParam().bytes);
  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_TRUE(report.has_level);
  EXPECT_EQ(report.can_upload(), GetParam().can_upload);
  EXPECT_EQ(report.blocking_reason.isEmpty(), GetParam().can_upload);
  if (!GetParam().can_upload) {
    EXPECT_TRUE(report.blocking_reason.startsWith(QString::fromLatin1(GetParam().reason_start)))
        << report.blocking_reason.toStdString();
  }
  EXPECT_EQ(report.warnings.isEmpty(), !GetParam().can_upload)
      << report.warnings.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Level, SaveCheckLevelTest,
    ::testing::Values(
        LevelCase{"Empty", QByteArray(), false,
                  "Level.sav is cut short: it may have been copied while the game was writing it."},
        LevelCase{"CutByOne", Chopped(SingleStream("PlM", 5000)), false, "Level.sav is cut short"},
        LevelCase{"Zeros", QByteArray(5000, '\0'), false, "Level.sav is damaged"},
        LevelCase{"Unrecognised", Header(30, 18, "ZZZ", 0x31) + QByteArray(18, 'z'), true, ""}),
    [](const ::testing::TestParamInfo<LevelCase>& param_info) { return param_info.param.label; });

// The entry names of a packed archive, read by Python's zipfile (an independent reader).
QStringList ArchiveNames(const QString& archive) {
  QProcess python;
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1])"
                               ".namelist()))"),
                archive});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) return {QStringLiteral("?")};
  return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

struct AgreementCase {
  const char* label;
  std::function<void(FileTree*)> change;  // applied to a complete world
  bool can_upload;
};

class CheckAndPackAgree : public SaveCheckTest,
                          public ::testing::WithParamInterface<AgreementCase> {};

// The check judges the files the packer packs: a Level.sav or Players/ that the packer leaves out
// (a link leading out of the folder, a linked folder) is missing for the check too, and so is
// what the folder test of the upload says.
TEST_P(CheckAndPackAgree, OnLinksAndEmptyFiles) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("elsewhere/Level.sav"), GameSave(1000, 0x31));
  tree_.Write(QStringLiteral("elsewhere/Players/0001.sav"), GameSave(50));
  GetParam().change(&tree_);
  const SaveCheckReport report = CheckSaveFolder(World());
  EXPECT_EQ(report.can_upload(), GetParam().can_upload) << report.blocking_reason.toStdString();
  EXPECT_EQ(IsValidSaveFolder(World()), report.has_players);

  const QString archive = tree_.Path(QStringLiteral("out.zip"));
  ASSERT_TRUE(PackSaveFolder(World(), archive));
  const QStringList names = ArchiveNames(archive);
  EXPECT_EQ(report.has_level, names.contains(QStringLiteral("Level.sav")))
      << names.join(' ').toStdString();
  EXPECT_EQ(report.has_players, names.contains(QStringLiteral("Players/0001.sav")))
      << names.join(' ').toStdString();
}

void Relink(FileTree* tree, const char* target, const char* link) {
  const QString at = tree->Path(QString::fromLatin1(link));
  if (QFileInfo(at).isDir())
    QDir(at).removeRecursively();
  else
    QFile::remove(at);
  ASSERT_TRUE(QFile::link(tree->Path(QString::fromLatin1(target)), at));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAndPackAgree,
    ::testing::Values(
        AgreementCase{"Complete", [](FileTree*) {}, true},
        AgreementCase{
            "LevelLinkLeadingOut",
            [](FileTree* tree) { Relink(tree, "elsewhere/Level.sav", "world/Level.sav"); }, false},
        AgreementCase{"LevelLinkInside",
                      [](FileTree* tree) {
                        tree->Write(QStringLiteral("world/backup/Level.sav"), GameSave(1000, 0x31));
                        Relink(tree, "world/backup/Level.sav", "world/Level.sav");
                      },
                      true},
        AgreementCase{"PlayersLink",
                      [](FileTree* tree) { Relink(tree, "elsewhere/Players", "world/Players"); },
                      false},
        AgreementCase{"EmptyLevel",
                      [](FileTree* tree) { tree->Write(QStringLiteral("world/Level.sav"), ""); },
                      false}),
    [](const ::testing::TestParamInfo<AgreementCase>& param_info) {
      return param_info.param.label;
    });

// The sizes told with a filter are those left out, and the total is what the filtered pack reads.
TEST_F(SaveCheckTest, FilterSizesAreThoseLeftOut) {
  WriteGoodWorld();
  tree_.Write(QStringLiteral("world/WorldOption.sav"), GameSave(20));
  tree_.Write(QStringLiteral("world/backup/world/1/Level.sav"), GameSave(400));
  const SaveCheckReport whole = CheckSaveFolder(World());
  EXPECT_EQ(whole.world_option_bytes, 32);
  EXPECT_EQ(whole.backup_bytes, 412);
  EXPECT_EQ(whole.saved_bytes, 0);
  for (const PackFilter filter :
       {PackFilter{true, false}, PackFilter{false, true}, PackFilter{true, true}}) {
    const SaveCheckReport report = CheckSaveFolder(World(), filter);
    const qint64 saved =
        (filter.without_world_option ? 32 : 0) + (filter.without_backups ? 412 : 0);
    EXPECT_EQ(report.saved_bytes, saved);
    EXPECT_EQ(report.total_bytes, whole.total_bytes - saved);
    EXPECT_TRUE(report.has_world_option);
    EXPECT_EQ(report.warnings.isEmpty(), filter.without_world_option)
        << report.warnings.join('\n').toStdString();
    PackStats stats;
    ASSERT_TRUE(PackSaveFolder(World(), tree_.Path(QStringLiteral("out.zip")), {}, nullptr, &stats,
                               nullptr, filter));
    EXPECT_EQ(stats.input_bytes, report.total_bytes);
  }
}

}  // namespace
}  // namespace quillet
