// Co-op worlds and the world list: the host file-name mapping against the published examples of
// it, worlds found in the game client's Proton prefix (a Flatpak Steam and a second library it
// lists), each world's kind, player files, size and time, newest first, and the co-op text of the
// check with and without a SteamID64 folder. Real folder trees in a temporary home.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "saves/city_hash.h"
#include "saves/file_tree.h"
#include "saves/save_check.h"
#include "saves/save_search.h"
#include "saves/world_list.h"

namespace quillet {
namespace {

using testing::FileTree;
using testing::SaveFileBytes;

struct HostFileCase {
  const char* steam_id;
  const char* file;
};

class HostFileNameTest : public ::testing::TestWithParam<HostFileCase> {};

// Examples published by a public save tool for this mapping.
TEST_P(HostFileNameTest, ReproducesThePublishedExamples) {
  EXPECT_EQ(ServerPlayerFileName(QString::fromLatin1(GetParam().steam_id)),
            QString::fromLatin1(GetParam().file) + QString(24, u'0') + QStringLiteral(".sav"));
}

INSTANTIATE_TEST_SUITE_P(Examples, HostFileNameTest,
                         ::testing::Values(HostFileCase{"76561197960265728", "AD854C63"},
                                           HostFileCase{"76561198000000001", "C73E3387"},
                                           HostFileCase{"76561199999999999", "3BAECC21"},
                                           HostFileCase{"1", "4E45F0A9"},
                                           HostFileCase{"4242424242", "913E93BC"}));

TEST(CityHashTest, EmptyInputAndLimits) {
  // The algorithm's value for no input is its third constant.
  EXPECT_EQ(CityHash64("", 0), std::optional<std::uint64_t>(0x9ae16a3b2f90404fULL));
  const QByteArray long_input(65, 'x');
  EXPECT_FALSE(CityHash64(long_input.constData(), long_input.size()).has_value());
  EXPECT_TRUE(ServerPlayerFileName(QStringLiteral("7656119800000000x")).isEmpty());
  EXPECT_TRUE(ServerPlayerFileName(QString()).isEmpty());
  EXPECT_TRUE(IsSteamId64(QStringLiteral("76561198000000001")));
  EXPECT_FALSE(IsSteamId64(QStringLiteral("0")));
  EXPECT_FALSE(IsSteamId64(QStringLiteral("765611980000000012")));
}

constexpr char kFlatpak[] = "home/.var/app/com.valvesoftware.Steam/.local/share/Steam";
constexpr char kPrefixSaves[] =
    "steamapps/compatdata/1623730/pfx/drive_c/users/steamuser/AppData/Local/Pal/Saved/SaveGames";

class WorldListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree_.valid());
    saved_state_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", tree_.MakeDir("state").toUtf8());
    tree_.MakeDir("home");
  }
  void TearDown() override { qputenv("XDG_STATE_HOME", saved_state_); }

  // A world with Level.sav written at `time`, `players` player files (the first the co-op host's
  // when `coop`).
  QString AddWorld(const QString& relative, const QDateTime& time, int players, bool coop) {
    const QString level = tree_.Write(relative + "/Level.sav", SaveFileBytes(1000, 1));
    tree_.Write(relative + "/LevelMeta.sav", SaveFileBytes(100, 2));
    for (int i = 0; i < players; ++i) {
      const QString name = coop && i == 0 ? QStringLiteral("00000000000000000000000000000001")
                                          : QStringLiteral("A%1").arg(i, 31, 10, QLatin1Char('0'));
      tree_.Write(relative + "/Players/" + name + ".sav", SaveFileBytes(50, 3));
    }
    QFile file(level);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    return tree_.Path(relative);
  }

  FileTree tree_;
  QByteArray saved_state_;
};

QDateTime At(int day) { return QDateTime(QDate(2026, 3, day), QTime(12, 0), QTimeZone::utc()); }

TEST_F(WorldListTest, ProtonPrefixWorldsInAFlatpakLibraryAreFoundAsCoopNewestFirst) {
  const QString flatpak = QString::fromLatin1(kFlatpak);
  const QString second = tree_.Path("games/SteamLibrary");
  tree_.Write(
      flatpak + "/steamapps/libraryfolders.vdf",
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + second.toUtf8() + "\"\n\t}\n}\n");
  const QString prefix_saves = QString::fromLatin1(kPrefixSaves);
  const QString in_root =
      AddWorld(flatpak + "/" + prefix_saves + "/76561198000000001/0A1B2C3D4E5F60718293A4B5C6D7E8F9",
               At(2), 2, true);
  const QString in_second = AddWorld(
      "games/SteamLibrary/" + prefix_saves + "/76561197960265728/F0E1D2C3B4A5968778695A4B3C2D1E0F",
      At(9), 1, true);
  // A dedicated server's world beside them, oldest of all.
  tree_.Write("games/SteamLibrary/steamapps/appmanifest_2394010.acf",
              "\"AppState\" { \"appid\" \"2394010\" \"name\" \"Palworld Dedicated Server\" "
              "\"installdir\" \"PalServer\" }");
  const QString server =
      AddWorld("games/SteamLibrary/steamapps/common/PalServer/Pal/Saved/SaveGames/0/SERVERWORLD",
               At(1), 3, false);

  const SaveSearch search = SearchLocalSaves(tree_.Path("home"), {});
  bool prefix_searched = false;
  for (const SearchedPlace& place : search.searched)
    prefix_searched |= place.path == second + "/" + prefix_saves && place.present;
  EXPECT_TRUE(prefix_searched);

  const QList<FoundWorld> worlds = DetectWorlds(tree_.Path("home"));
  ASSERT_EQ(worlds.size(), 3);
  EXPECT_EQ(QDir(worlds[0].folder).canonicalPath(), QDir(in_second).canonicalPath());
  EXPECT_EQ(QDir(worlds[1].folder).canonicalPath(), QDir(in_root).canonicalPath());
  EXPECT_EQ(QDir(worlds[2].folder).canonicalPath(), QDir(server).canonicalPath());

  EXPECT_EQ(worlds[0].world_id, QStringLiteral("F0E1D2C3B4A5968778695A4B3C2D1E0F"));
  EXPECT_EQ(worlds[0].kind, WorldKind::kCoop);
  EXPECT_EQ(worlds[0].steam_id, QStringLiteral("76561197960265728"));
  EXPECT_EQ(worlds[0].player_files, 1);
  EXPECT_EQ(worlds[0].level_time, At(9));
  EXPECT_EQ(worlds[0].bytes, 1012 + 112 + 62);
  EXPECT_EQ(worlds[1].kind, WorldKind::kCoop);
  EXPECT_EQ(worlds[1].player_files, 2);
  EXPECT_EQ(worlds[2].kind, WorldKind::kDedicatedServer);
  EXPECT_EQ(worlds[2].player_files, 3);
  EXPECT_TRUE(worlds[2].steam_id.isEmpty());
  EXPECT_EQ(WorldKindText(worlds[0].kind), QStringLiteral("co-op / single player"));
  EXPECT_EQ(WorldKindText(worlds[2].kind), QStringLiteral("dedicated server"));
  EXPECT_TRUE(WorldSummary(worlds[2]).startsWith(
      QStringLiteral("SERVERWORLD  dedicated server  3 player files  0.0 MiB  ")))
      << WorldSummary(worlds[2]).toStdString();
}

struct CoopCase {
  const char* label;
  const char* parent;     // the folder the world sits in
  const char* host_file;  // expected in the text; empty: no file named
};

class CoopCheckTest : public WorldListTest, public ::testing::WithParamInterface<CoopCase> {};

// The check says what happens to the host on a dedicated server, and names the host's new file
// only where the world sits in a folder named by a SteamID64.
TEST_P(CoopCheckTest, TellsTheHostWhatHappens) {
  const QString world = AddWorld(QString::fromLatin1(GetParam().parent) + "/WORLD", At(3), 2, true);
  const SaveCheckReport report = CheckSaveFolder(world);
  EXPECT_TRUE(report.coop_world);
  EXPECT_TRUE(report.can_upload());
  ASSERT_EQ(report.warnings.size(), 1) << report.warnings.join('\n').toStdString();
  const QString& text = report.warnings[0];
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "This world was made in co-op or single player. On a dedicated server the host joins as a "
      "new player with a new character; the old host character stays in the world unused.")))
      << text.toStdString();
  const QString host_file = QString::fromLatin1(GetParam().host_file);
  EXPECT_EQ(text.contains(QStringLiteral("Your new player file")), !host_file.isEmpty());
  if (!host_file.isEmpty()) {
    EXPECT_TRUE(text.contains(host_file)) << text.toStdString();
  }

  // A server's world (no host file) gets no such text.
  const QString server = AddWorld(QStringLiteral("server/WORLD"), At(3), 2, false);
  EXPECT_TRUE(CheckSaveFolder(server).warnings.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Folders, CoopCheckTest,
                         ::testing::Values(CoopCase{"SteamIdFolder", "SaveGames/76561198000000001",
                                                    "Players/C73E3387000000000000000000000000.sav"},
                                           CoopCase{"OtherFolder", "copied/worlds", ""},
                                           CoopCase{"ShortNumber", "SaveGames/4242424242", ""}),
                         [](const ::testing::TestParamInfo<CoopCase>& param_info) {
                           return param_info.param.label;
                         });

}  // namespace
}  // namespace quillet
