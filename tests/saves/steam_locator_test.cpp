// Steam locator and save detection over real folder trees: registry.vdf, both libraryfolders.vdf
// formats, app manifests and world folders.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "saves/file_tree.h"
#include "saves/save_detection.h"
#include "saves/steam_locator.h"

namespace quillet {
namespace {

using testing::FileTree;

// Copies the set in its own iteration order, so every list compared below also checks the order in
// which the set yields its folders.
QStringList ToList(const SteamFolderSet& set) { return QStringList(set.begin(), set.end()); }

// Each test gets a fresh FileTree: the home folder is tree/home, while the Steam root is
// tree/Steam, outside home, so it can be found only through the registry file's SteamPath.
class SteamTreeTest : public ::testing::Test {
 protected:
  QString Home() const { return tree_.Path(QStringLiteral("home")); }
  QString Steam() const { return tree_.Path(QStringLiteral("Steam")); }

  // The value is pasted in as it stands, so callers pass it already escaped the way the registry
  // file would hold it. A "language" key sits before SteamPath, so the reader must pick the right
  // sibling.
  void WriteRegistry(const QString& steam_path_value) {
    tree_.Write(
        QStringLiteral("home/.steam/registry.vdf"),
        "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n\t\t\t{\n"
        "\t\t\t\t\"Steam\"\n\t\t\t\t{\n\t\t\t\t\t\"language\"\t\t\"english\"\n"
        "\t\t\t\t\t\"SteamPath\"\t\t\"" +
            steam_path_value.toUtf8() + "\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  }

  // Steam installed in Steam/ with an empty library file unless one is written.
  void InstallSteam() {
    // Only the registry and an empty steamapps folder are made, with no libraryfolders.vdf; the
    // test at 539 shows that this alone gives Steam() as the only library.
    WriteRegistry(Steam());
    tree_.MakeDir(QStringLiteral("Steam/steamapps"));
  }

  void WriteLibraryFolders(const QByteArray& text) {
    tree_.Write(QStringLiteral("Steam/steamapps/libraryfolders.vdf"), text);
  }

  // MakeDir returns the absolute steamapps path, and chopping "/steamapps" leaves the library
  // root: "Lib" gives tree/Lib/steamapps, then tree/Lib.
  QString MakeLibrary(const QString& name) {
    return tree_.MakeDir(name + QStringLiteral("/steamapps"))
        .chopped(QStringLiteral("/steamapps").size());
  }

  // Writes a manifest and a non-empty install folder; returns the install folder.
  QString AddApp(const QString& library, int appid, const QString& installdir,
                 const QString& manifest_name = QString()) {
    // By default the name follows the appid, so 2394010 gives appmanifest_2394010.acf.
    const QString file =
        manifest_name.isEmpty() ? QStringLiteral("appmanifest_%1.acf").arg(appid) : manifest_name;
    // `library` arrives as an absolute path, but FileTree::Write takes paths relative to the tree,
    // so it is turned back into one.
    const QString relative = QDir(tree_.Path()).relativeFilePath(library);
    tree_.Write(relative + QStringLiteral("/steamapps/") + file,
                "\"AppState\"\n{\n\t\"appid\"\t\t\"" + QByteArray::number(appid) +
                    "\"\n\t\"name\"\t\t\"App " + QByteArray::number(appid) +
                    "\"\n\t\"installdir\"\t\t\"" + installdir.toUtf8() + "\"\n}\n");
    // The readme keeps the install folder non-empty; the test at 547 shows that a manifest
    // pointing at an empty folder is dropped.
    tree_.Write(relative + QStringLiteral("/steamapps/common/") + installdir +
                    QStringLiteral("/readme.txt"),
                "x");
    // Absolute, so it can be compared directly with SteamApp::install_dir and FindSteamGameFolders
    // results.
    return library + QStringLiteral("/steamapps/common/") + installdir;
  }

  // With with_players false, the world has Level.sav but no Players folder, which the validity
  // cases at 715 show is not a valid save.
  QString AddWorld(const QString& install, const QString& world, bool with_players = true) {
    const QString relative = QDir(tree_.Path()).relativeFilePath(install) +
                             QStringLiteral("/Pal/Saved/SaveGames/0/") + world;
    tree_.Write(relative + QStringLiteral("/Level.sav"), "level");
    if (with_players) tree_.Write(relative + QStringLiteral("/Players/0001.sav"), "player");
    return tree_.Path(relative);
  }

  FileTree tree_;
};

TEST_F(SteamTreeTest, SteamPathComesFromRegistryFileWithWindowsEscapingNormalised) {
  // The C++ literal puts C:\\Program Files (x86)\\Steam in the file, with doubled backslashes as a
  // registry file stores them; ReadSteamPath turns each pair into one '/'.
  WriteRegistry(QStringLiteral("C:\\\\Program Files (x86)\\\\Steam"));
  QString path;
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, QStringLiteral("C:/Program Files (x86)/Steam"));
}

// Each new root is created in turn (snap, then Flatpak, then native), and each takes over from the
// one before, so the preference is native, then Flatpak, then snap. With none present, the call
// fails and the path stays empty.
TEST_F(SteamTreeTest, SteamPathFallsBackToUsualRootsInOrder) {
  QString path;
  EXPECT_FALSE(ReadSteamPath(&path, Home()));
  EXPECT_TRUE(path.isEmpty());

  const QString snap = tree_.MakeDir(QStringLiteral("home/snap/steam/common/.local/share/Steam"));
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, snap);
  const QString flatpak =
      tree_.MakeDir(QStringLiteral("home/.var/app/com.valvesoftware.Steam/.local/share/Steam"));
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, flatpak);
  const QString native = tree_.MakeDir(QStringLiteral("home/.local/share/Steam"));
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, native);

  // A registry key without a SteamPath value does not hide the roots.
  tree_.Write(QStringLiteral("home/.steam/registry.vdf"),
              "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { } } } } }");
  // The Steam key is present but empty, so the lookup falls through to the roots instead of
  // failing.
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, native);
}

// /opt/steam does not exist in the tree, yet it is returned, so a registry SteamPath is not
// checked against the disk.
TEST_F(SteamTreeTest, FlatpakRegistryFileIsRead) {
  tree_.Write(QStringLiteral("home/.var/app/com.valvesoftware.Steam/.steam/registry.vdf"),
              "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" "
              "\"/opt/steam\" } } } } }");
  QString path;
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, QStringLiteral("/opt/steam"));
}

TEST(SteamPathTest, NormalizeHandlesEscapingAndBothSeparators) {
  // "D:\\\\SteamLibrary" in source is D:\\SteamLibrary in the string: an escaped pair becomes one
  // '/'. A single backslash also becomes '/', and POSIX paths pass unchanged.
  EXPECT_EQ(NormalizeSteamPath(QStringLiteral("D:\\\\SteamLibrary")),
            QStringLiteral("D:/SteamLibrary"));
  EXPECT_EQ(NormalizeSteamPath(QStringLiteral("D:\\Games\\Steam")),
            QStringLiteral("D:/Games/Steam"));
  EXPECT_EQ(NormalizeSteamPath(QStringLiteral("/home/u/.local/share/Steam")),
            QStringLiteral("/home/u/.local/share/Steam"));
}

// Lines are taken only when their key is the next number due. "4" comes before "3", so /d is
// skipped and not picked up later. The stats keys and a capitalised "Path" are not taken, and the
// second "1" line, which carries an extra value, is ignored.
TEST(LibraryFolderLinesTest, OldFormatKeysRunWithoutGapUpToNine) {
  const QByteArray old_format =
      "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
      "\t\"ContentStatsID\"\t\t\"-4\"\n\t\"1\"\t\t\"/a\"\n\t\"2\"\t\t\"/b\"\n\t\"4\"\t\t\"/d\"\n"
      "\t\"3\"\t\t\"/c\"\n\t\"Path\"\t\t\"/capital\"\n\t\"1\"\t\t\"/e\"\t\"extra\"\n}\n";
  EXPECT_EQ(LibraryFolderCandidates(old_format), (QStringList{"/a", "/b", "/c"}));

  QByteArray ten_keys = "\"LibraryFolders\"\n{\n";
  for (int key = 1; key <= 10; ++key) {
    ten_keys +=
        "\t\"" + QByteArray::number(key) + "\"\t\t\"/lib" + QByteArray::number(key) + "\"\n";
  }
  ten_keys += "}\n";
  QStringList expected;
  for (int key = 1; key <= 9; ++key) expected << QStringLiteral("/lib%1").arg(key);
  // Keys 1 to 10 are written, but only /lib1 to /lib9 are expected, so key 10 is not taken.
  EXPECT_EQ(LibraryFolderCandidates(ten_keys), expected);
}

// The file uses CRLF endings, and every "path" value is taken verbatim: "C:\\\\Steam" keeps its
// doubled backslashes here, and the empty "label" and the "apps" block add nothing.
TEST(LibraryFolderLinesTest, NewFormatTakesEveryPathLine) {
  const QByteArray new_format =
      "\"libraryfolders\"\r\n{\r\n\t\"0\"\r\n\t{\r\n\t\t\"path\"\t\t\"C:\\\\Steam\"\r\n"
      "\t\t\"label\"\t\t\"\"\r\n\t\t\"apps\"\r\n\t\t{\r\n\t\t\t\"228980\"\t\t\"123\"\r\n\t\t}\r\n"
      "\t}\r\n\t\"1\"\r\n\t{\r\n\t\t\"path\"\t\t\"/mnt/games\"\r\n\t}\r\n}\r\n";
  EXPECT_EQ(LibraryFolderCandidates(new_format), (QStringList{"C:\\\\Steam", "/mnt/games"}));
}

TEST_F(SteamTreeTest, LibrariesNewFormatWithDuplicatesUnderTwoPathForms) {
  InstallSteam();
  const QString lib = MakeLibrary(QStringLiteral("Games/Lib"));
  ASSERT_TRUE(QFile::link(lib, tree_.Path(QStringLiteral("LibLink"))));
  WriteLibraryFolders("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + Steam().toUtf8() +
                      "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + lib.toUtf8() +
                      "\"\n\t}\n\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" +
                      tree_.Path(QStringLiteral("LibLink")).toUtf8() +
                      "\"\n\t}\n\t\"3\"\n\t{\n\t\t\"path\"\t\t\"" +
                      tree_.Path(QStringLiteral("Missing")).toUtf8() + "\"\n\t}\n}\n");
  // Four entries reduce to two. LibLink is the same folder as lib, so it merges with it, and
  // Missing is dropped.
  EXPECT_EQ(ToList(ListSteamLibraries(Home())), (QStringList{lib, Steam()}));
}

TEST_F(SteamTreeTest, LibrariesOldFormatWithWindowsEscapingAndBackslashes) {
  InstallSteam();
  const QString a = MakeLibrary(QStringLiteral("A"));
  const QString b = MakeLibrary(QStringLiteral("B"));
  QByteArray escaped_b = b.toUtf8();
  // b is written with doubled backslashes in place of '/', yet it comes back as b, so old-format
  // paths are normalised. Steam() is listed too, although the file does not name it.
  escaped_b.replace("/", "\\\\");
  WriteLibraryFolders("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"" +
                      a.toUtf8() + "\"\n\t\"2\"\t\t\"" + escaped_b + "\"\n}\n");
  EXPECT_EQ(ToList(ListSteamLibraries(Home())), (QStringList{a, b, Steam()}));
}

TEST_F(SteamTreeTest, LibrariesWithoutUsableLibraryFileAreTheSteamFolderAlone) {
  // With no registry and no root, there is no library at all; once Steam exists, a missing or
  // empty library file still yields the root alone.
  EXPECT_TRUE(ListSteamLibraries(Home()).empty()) << "no Steam at all";
  InstallSteam();
  EXPECT_EQ(ToList(ListSteamLibraries(Home())), QStringList{Steam()}) << "no library file";
  WriteLibraryFolders("");
  EXPECT_EQ(ToList(ListSteamLibraries(Home())), QStringList{Steam()}) << "empty library file";
}

TEST_F(SteamTreeTest, AppsSkipManifest228980AndMalformedManifests) {
  InstallSteam();
  const QString lib = MakeLibrary(QStringLiteral("Lib"));
  WriteLibraryFolders("\"libraryfolders\" { \"1\" {\n\"path\" \"" + lib.toUtf8() + "\"\n} }");
  // 228980 is excluded by its appid, even though its manifest and folder are well formed.
  AddApp(Steam(), 228980, QStringLiteral("Steamworks Shared"));
  AddApp(Steam(), 2394010, QStringLiteral("PalServer"));
  AddApp(lib, 1623730, QStringLiteral("Palworld"));
  // Manifests 1 to 7 each fail in a different way: a truncated file, no appid, an empty
  // installdir, no name, an install folder that does not exist, an empty install folder, and a
  // root key other than AppState.
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_1.acf"), "\"AppState\" { \"appid\" ");
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_2.acf"),
              "\"AppState\" { \"name\" \"n\" \"installdir\" \"Palworld\" }");
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_3.acf"),
              "\"AppState\" { \"appid\" \"3\" \"name\" \"n\" \"installdir\" \"\" }");
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_4.acf"),
              "\"AppState\" { \"appid\" \"4\" \"installdir\" \"Palworld\" }");
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_5.acf"),
              "\"AppState\" { \"appid\" \"5\" \"name\" \"n\" \"installdir\" \"NotThere\" }");
  tree_.MakeDir(QStringLiteral("Lib/steamapps/common/Empty"));
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_6.acf"),
              "\"AppState\" { \"appid\" \"6\" \"name\" \"n\" \"installdir\" \"Empty\" }");
  tree_.Write(QStringLiteral("Lib/steamapps/appmanifest_7.acf"),
              "\"Other\" { \"appid\" \"7\" \"name\" \"n\" \"installdir\" \"Palworld\" }");

  // Only 1623730 (in Lib) and 2394010 (in Steam) survive, and they are expected in that order.
  const QList<SteamApp> apps = ListSteamApps(Home());
  ASSERT_EQ(apps.size(), 2);
  EXPECT_EQ(apps[0].appid, 1623730);
  EXPECT_EQ(apps[0].name, QStringLiteral("App 1623730"));
  EXPECT_EQ(apps[0].install_dir, lib + QStringLiteral("/steamapps/common/Palworld"));
  EXPECT_EQ(apps[1].appid, 2394010);
  EXPECT_EQ(apps[1].install_dir, Steam() + QStringLiteral("/steamapps/common/PalServer"));
}

TEST_F(SteamTreeTest, ManifestInstallDirWithBackslashesIsFound) {
  InstallSteam();
  tree_.Write(QStringLiteral("Steam/steamapps/common/Pal/Server/x"), "x");
  // The file holds Pal\\Server; the escaped separator turns into a path separator, so it resolves
  // to the nested common/Pal/Server.
  tree_.Write(QStringLiteral("Steam/steamapps/appmanifest_9.acf"),
              "\"AppState\" { \"appid\" \"9\" \"name\" \"n\" \"installdir\" \"Pal\\\\Server\" }");
  SteamApp app;
  ASSERT_TRUE(ReadSteamAppManifest(Steam() + QStringLiteral("/steamapps/appmanifest_9.acf"), &app));
  EXPECT_EQ(app.install_dir, Steam() + QStringLiteral("/steamapps/common/Pal/Server"));
}

TEST_F(SteamTreeTest, GameFoldersMatchInstallNameIgnoringCase) {
  InstallSteam();
  const QString install = AddApp(Steam(), 2394010, QStringLiteral("palserver"));
  AddApp(Steam(), 5, QStringLiteral("PalServerTools"));
  // The match ignores case but covers the whole name: "PalServerTools" is not returned for
  // "PalServer".
  EXPECT_EQ(ToList(FindSteamGameFolders(QStringLiteral("PalServer"), Home())),
            QStringList{install});
  EXPECT_EQ(ToList(FindSteamGameFolders(QStringLiteral("PALSERVER"), Home())),
            QStringList{install});
  // An empty game name returns the Steam root itself.
  EXPECT_EQ(ToList(FindSteamGameFolders(QString(), Home())), QStringList{Steam()});
}

TEST_F(SteamTreeTest, CommonFolderFallbackOnlyWhenNoManifestMatches) {
  InstallSteam();
  const QString lib = MakeLibrary(QStringLiteral("Lib"));
  WriteLibraryFolders("\"libraryfolders\" { \"1\" {\n\"path\" \"" + lib.toUtf8() + "\"\n} }");
  // Installed without a manifest, in the second library.
  tree_.Write(QStringLiteral("Lib/steamapps/common/PalServer/PalServer.sh"), "#!/bin/sh");
  // A matching folder in common/ with no manifest is used only if it has content; the empty one in
  // Steam/ is passed over.
  tree_.MakeDir(QStringLiteral("Steam/steamapps/common/PalServer"));  // empty: not taken
  const QString fallback = lib + QStringLiteral("/steamapps/common/PalServer");
  EXPECT_EQ(ToList(FindSteamGameFolders(QStringLiteral("PalServer"), Home())),
            QStringList{fallback});

  // Once a manifest matches, the fallback is not consulted, even for the other library.
  const QString installed = AddApp(Steam(), 2394010, QStringLiteral("PalServer"));
  // With a manifest match present, the fallback folder in Lib is no longer returned.
  EXPECT_EQ(ToList(FindSteamGameFolders(QStringLiteral("PalServer"), Home())),
            QStringList{installed});
}

TEST_F(SteamTreeTest, CommonFolderFallbackIgnoresCase) {
  InstallSteam();
  tree_.Write(QStringLiteral("Steam/steamapps/common/PalServer/PalServer.sh"), "#!/bin/sh");
  const QString fallback = Steam() + QStringLiteral("/steamapps/common/PalServer");
  // The manual choice asks for "PALServer"; the folder on disk is "PalServer".
  EXPECT_EQ(ToList(FindSteamGameFolders(QStringLiteral("PALServer"), Home())),
            QStringList{fallback});
  AddWorld(fallback, QStringLiteral("W"));
  // The save root under the fallback install is offered first, and detection finds its one world.
  EXPECT_EQ(InitialSaveFolder(Home()), SaveRootOf(fallback));
  EXPECT_EQ(DetectLocalSaves(Home()).size(), 1);
}

TEST_F(SteamTreeTest, InstalldirEndingInASeparatorStillMatches) {
  InstallSteam();
  for (const char* installdir : {"PalServer/", "PalServer\\\\"}) {
    tree_.Write(QStringLiteral("Steam/steamapps/appmanifest_2394010.acf"),
                QByteArray("\"AppState\" { \"appid\" \"2394010\" \"name\" \"PalServer\" "
                           "\"installdir\" \"") +
                    installdir + "\" }");
    tree_.Write(QStringLiteral("Steam/steamapps/common/PalServer/PalServer.sh"), "#!/bin/sh");
    const QList<SteamApp> apps = ListSteamApps(Home());
    ASSERT_EQ(apps.size(), 1) << installdir;
    EXPECT_EQ(apps[0].install_dir, Steam() + QStringLiteral("/steamapps/common/PalServer"));
    EXPECT_EQ(ToList(FindSteamGameFolders(QStringLiteral("PalServer"), Home())),
              QStringList{apps[0].install_dir})
        << installdir;
  }
}

// ~/Steam counts as a root once it exists, but ~/.local/share/Steam, when present, comes before
// it.
TEST_F(SteamTreeTest, SteamInTheHomeFolderIsARoot) {
  QString path;
  EXPECT_FALSE(ReadSteamPath(&path, Home()));
  const QString home_steam = tree_.MakeDir(QStringLiteral("home/Steam/steamapps"));
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, Home() + QStringLiteral("/Steam"));
  EXPECT_FALSE(home_steam.isEmpty());
  // The usual roots come first.
  tree_.MakeDir(QStringLiteral("home/.local/share/Steam"));
  EXPECT_TRUE(ReadSteamPath(&path, Home()));
  EXPECT_EQ(path, Home() + QStringLiteral("/.local/share/Steam"));
}

TEST_F(SteamTreeTest, DetectionFindsZeroOneAndTwoWorlds) {
  EXPECT_TRUE(DetectLocalSaves(Home()).isEmpty()) << "no Steam";
  InstallSteam();
  const QString install = AddApp(Steam(), 2394010, QStringLiteral("PalServer"));
  EXPECT_TRUE(DetectLocalSaves(Home()).isEmpty()) << "no save root";

  // A world without Players, a loose .sav file and an empty world folder under the save root all
  // yield nothing.
  AddWorld(install, QStringLiteral("NOPLAYERS"), false);
  tree_.Write(
      QDir(tree_.Path()).relativeFilePath(SaveRootOf(install)) + QStringLiteral("/loose.sav"), "x");
  tree_.MakeDir(QDir(tree_.Path()).relativeFilePath(SaveRootOf(install)) +
                QStringLiteral("/EMPTYWORLD"));
  EXPECT_TRUE(DetectLocalSaves(Home()).isEmpty()) << "worlds without Players are left out";

  const QString first = AddWorld(install, QStringLiteral("B17E5A0C"));
  EXPECT_EQ(DetectLocalSaves(Home()), QStringList{first});
  const QString second = AddWorld(install, QStringLiteral("0F3D22AA"));
  // The second world, 0F3D22AA, is expected before the first, B17E5A0C.
  EXPECT_EQ(DetectLocalSaves(Home()), (QStringList{second, first}));
}

// Each step adds one level and is preferred over the one before: nothing, then the Steam root,
// then the server install, then the save root.
TEST_F(SteamTreeTest, InitialFolderPrefersSaveRootThenInstallThenSteam) {
  EXPECT_TRUE(InitialSaveFolder(Home()).isEmpty());
  InstallSteam();
  EXPECT_EQ(InitialSaveFolder(Home()), Steam());
  const QString install = AddApp(Steam(), 2394010, QStringLiteral("PalServer"));
  EXPECT_EQ(InitialSaveFolder(Home()), install);
  AddWorld(install, QStringLiteral("W"));
  EXPECT_EQ(InitialSaveFolder(Home()), SaveRootOf(install));
}

// A link and its target, and a path with a trailing "/./", count as the same object. Two files
// with equal contents do not. A missing path also counts as the same, so an unknown never splits
// entries.
TEST(SameFileObjectTest, ComparesDeviceAndInodeAndCallsUnknownTheSame) {
  FileTree tree;
  const QString a = tree.Write(QStringLiteral("a"), "1");
  const QString b = tree.Write(QStringLiteral("b"), "1");
  ASSERT_TRUE(QFile::link(a, tree.Path(QStringLiteral("link"))));
  EXPECT_TRUE(IsSameFileObject(a, tree.Path(QStringLiteral("link"))));
  EXPECT_TRUE(IsSameFileObject(tree.Path(), tree.Path() + QStringLiteral("/./")));
  EXPECT_FALSE(IsSameFileObject(a, b));
  EXPECT_TRUE(IsSameFileObject(a, tree.Path(QStringLiteral("missing"))));
}

struct ValidityCase {
  const char* label;
  // A path relative to the world folder; Write creates the parent folders, and nullptr means no
  // file is written.
  const char* file;  // created inside the folder when set
  bool make_folder;
  bool valid;
};

class SaveValidityTest : public ::testing::TestWithParam<ValidityCase> {};

// The Missing case makes neither folder nor file. PlayersFolder shows that Level.sav is not
// required, and PlayersCaseDiffers shows that the name must be "Players" exactly.
TEST_P(SaveValidityTest, Rule) {
  FileTree tree;
  if (GetParam().make_folder) tree.MakeDir(QStringLiteral("world"));
  if (GetParam().file)
    tree.Write(QStringLiteral("world/") + QString::fromUtf8(GetParam().file), "x");
  EXPECT_EQ(IsValidSaveFolder(tree.Path(QStringLiteral("world"))), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveValidityTest,
    ::testing::Values(ValidityCase{"Missing", nullptr, false, false},
                      ValidityCase{"Empty", nullptr, true, false},
                      ValidityCase{"NoPlayers", "Level.sav", true, false},
                      ValidityCase{"PlayersFolder", "Players/0001.sav", true, true},
                      ValidityCase{"PlayersFile", "Players", true, false},
                      ValidityCase{"PlayersCaseDiffers", "players/0001.sav", true, false}),
    [](const ::testing::TestParamInfo<ValidityCase>& param_info) {
      // The label becomes part of the test name, so each label must be unique and a valid gtest
      // name.
      return param_info.param.label;
    });

TEST(SaveValidityTest, AFileIsNotASaveFolder) {
  FileTree tree;
  // The path passed in is a file, not a folder, so it fails even though its name is Players.
  EXPECT_FALSE(IsValidSaveFolder(tree.Write(QStringLiteral("Players"), "x")));
}

}  // namespace
}  // namespace quillet
