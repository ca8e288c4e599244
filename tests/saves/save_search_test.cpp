// The save search over real Steam trees in a temporary home folder: several Steam installations
// at once (native, Flatpak, Snap, SteamCMD's ~/Steam and ~/.steam/steam), "SteamApps" spelled with
// capitals, installs known by their app id or made with force_install_dir, the same installation
// reached through links, the user's own search folders, the folder remembered from the folder
// dialog, the places reported as searched, and folders that loop, cannot be read or are FIFOs.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "base/app_config.h"
#include "base/command_line.h"
#include "saves/chosen_save_folder.h"
#include "saves/file_tree.h"
#include "saves/save_detection.h"
#include "saves/save_search.h"
#include "saves/steam_roots.h"

namespace quillet {
namespace {

using testing::FileTree;

constexpr char kFlatpak[] = "home/.var/app/com.valvesoftware.Steam/.local/share/Steam";

// Each test gets its own home and state folder inside its tree.
class SaveSearchTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(tree_.valid());
    saved_state_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", tree_.MakeDir("state").toUtf8());
    tree_.MakeDir("home");
  }
  void TearDown() override { qputenv("XDG_STATE_HOME", saved_state_); }

  QString Home() const { return tree_.Path("home"); }
  QString Path(const QString& relative) const { return tree_.Path(relative); }

  // A Steam library at `library` (relative) with the server installed through its manifest.
  QString InstallServer(const QString& library, const QString& installdir = "PalServer",
                        const QString& steamapps = "steamapps", int appid = kPalServerAppId) {
    tree_.Write(library + "/" + steamapps + "/appmanifest_" + QString::number(appid) + ".acf",
                "\"AppState\"\n{\n\t\"appid\"\t\t\"" + QByteArray::number(appid) +
                    "\"\n\t\"name\"\t\t\"Palworld Dedicated Server\"\n\t\"installdir\"\t\t\"" +
                    installdir.toUtf8() + "\"\n}\n");
    const QString install = library + "/" + steamapps + "/common/" + installdir;
    tree_.Write(install + "/PalServer.sh", "#!/bin/sh\n");
    return install;
  }

  // A folder as SteamCMD's force_install_dir leaves it: the server and its own manifest.
  QString ForceInstall(const QString& folder) {
    tree_.Write(folder + "/steamapps/appmanifest_2394010.acf",
                "\"AppState\" { \"appid\" \"2394010\" \"name\" \"Palworld Dedicated Server\" "
                "\"installdir\" \"PalServer\" }");
    tree_.Write(folder + "/PalServer.sh", "#!/bin/sh\n");
    return folder;
  }

  QString AddWorld(const QString& install, const QString& name) {
    const QString world = install + "/Pal/Saved/SaveGames/0/" + name;
    tree_.Write(world + "/Level.sav", "level");
    tree_.Write(world + "/Players/0001.sav", "player");
    return Path(world);
  }

  void WriteLibraryFolders(const QString& root, const QStringList& libraries) {
    QByteArray text = "\"libraryfolders\"\n{\n";
    for (int i = 0; i < libraries.size(); ++i)
      text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" +
              libraries[i].toUtf8() + "\"\n\t}\n";
    tree_.Write(root + "/steamapps/libraryfolders.vdf", text + "}\n");
  }

  void WriteRegistry(const QString& relative_file, const QString& steam_path) {
    tree_.Write(
        relative_file,
        "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
            steam_path.toUtf8() + "\" } } } } }");
  }

  void Link(const QString& target, const QString& link) {
    QDir().mkpath(QFileInfo(Path(link)).path());
    ASSERT_TRUE(QFile::link(target, Path(link))) << link.toStdString();
  }

  FileTree tree_;
  QByteArray saved_state_;
};

// The folders as they are on disk (links resolved), sorted, one a line: a world reached through a
// link is the same world.
std::string Canonical(const QStringList& folders) {
  QStringList canonical;
  for (const QString& folder : folders) canonical << QFileInfo(folder).canonicalFilePath();
  canonical.sort();
  return canonical.join(u'\n').toStdString();
}

struct TreeCase {
  const char* label;
  // Builds the tree; returns every world that must be found, each exactly once.
  QStringList (*build)(SaveSearchTest* test);
};

class SaveSearchTreeTest : public SaveSearchTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(SaveSearchTreeTest, EveryWorldFoundExactlyOnce) {
  const QStringList expected = GetParam().build(this);
  const SaveSearch search = SearchLocalSaves(Home(), {});
  EXPECT_EQ(search.saves.size(), expected.size());
  EXPECT_EQ(Canonical(search.saves), Canonical(expected));
  EXPECT_EQ(DetectLocalSaves(Home()), search.saves);
}

const TreeCase kTreeCases[] = {
    {"NativeAndFlatpak",
     [](SaveSearchTest* t) {
       // The native root exists and has its own (other) game; the server is in Flatpak's.
       t->InstallServer("home/.local/share/Steam", "Palworld", "steamapps", 1623730);
       const QString native_lib = t->tree_.MakeDir("NativeLib");
       t->WriteLibraryFolders("home/.local/share/Steam",
                              {t->Path("home/.local/share/Steam"), native_lib});
       const QString flatpak = t->InstallServer(kFlatpak);
       const QString flatpak_lib = t->InstallServer("FlatpakLib");
       t->WriteLibraryFolders(kFlatpak, {t->Path(kFlatpak), t->Path("FlatpakLib")});
       return QStringList{t->AddWorld(flatpak, "FLATPAKWORLD"),
                          t->AddWorld(flatpak_lib, "LIBRARYWORLD")};
     }},
    {"SteamCmdDotSteamBesideLocalShare",
     [](SaveSearchTest* t) {
       // SteamCMD made ~/.steam/steam a folder of its own (not the usual link); the desktop
       // client's library is in ~/.local/share/Steam.
       t->tree_.MakeDir("home/.steam/steam/steamapps");
       t->tree_.Write("home/.steam/steam/steamcmd.sh", "#!/bin/sh\n");
       const QString desktop = t->InstallServer("home/.local/share/Steam");
       return QStringList{t->AddWorld(desktop, "DESKTOPWORLD")};
     }},
    {"SteamCmdServerInDotSteamAndClientInLocalShare",
     [](SaveSearchTest* t) {
       const QString cmd = t->InstallServer("home/.steam/steam");
       const QString desktop = t->InstallServer("home/.local/share/Steam");
       return QStringList{t->AddWorld(cmd, "CMDWORLD"), t->AddWorld(desktop, "DESKTOPWORLD")};
     }},
    {"HomeSteamOnly",
     [](SaveSearchTest* t) {
       return QStringList{t->AddWorld(t->InstallServer("home/Steam"), "W")};
     }},
    {"SnapRoot",
     [](SaveSearchTest* t) {
       return QStringList{
           t->AddWorld(t->InstallServer("home/snap/steam/common/.local/share/Steam"), "W")};
     }},
    {"SteamAppsCapitalised",
     [](SaveSearchTest* t) {
       const QString install =
           t->InstallServer("home/.local/share/Steam", "PalServer", "SteamApps");
       return QStringList{t->AddWorld(install, "W")};
     }},
    {"ServerKnownByAppIdUnderAnotherFolderName",
     [](SaveSearchTest* t) {
       const QString install = t->InstallServer("home/Steam", "Palworld Dedicated Server");
       return QStringList{t->AddWorld(install, "W")};
     }},
    {"ForceInstallDirWithItsOwnManifest",
     [](SaveSearchTest* t) {
       t->InstallServer("home/Steam", "Other", "steamapps", 4000);  // a Steam without the server
       return QStringList{t->AddWorld(t->ForceInstall("home/palworld-dedicated"), "W")};
     }},
    {"RegistrySteamPathOutsideHome",
     [](SaveSearchTest* t) {
       t->WriteRegistry("home/.steam/registry.vdf", t->Path("opt/steam"));
       t->tree_.MakeDir("opt/steam/steamapps");
       t->WriteLibraryFolders("opt/steam", {t->Path("opt/steam"), t->Path("games")});
       return QStringList{t->AddWorld(t->InstallServer("games"), "W")};
     }},
    {"SameRootReachedTwiceByLinks",
     [](SaveSearchTest* t) {
       const QString install = t->InstallServer("home/.local/share/Steam");
       t->Link(t->Path("home/.local/share/Steam"), "home/.steam/steam");
       t->Link(t->Path("home/.local/share/Steam"), "home/.steam/root");
       t->Link(t->Path("home/.local/share/Steam"), "LibraryLink");
       t->WriteRegistry("home/.steam/registry.vdf", t->Path("home/.steam/steam"));
       // The library file lists the root itself under two more names.
       t->WriteLibraryFolders("home/.local/share/Steam",
                              {t->Path("home/.steam/root"), t->Path("LibraryLink")});
       return QStringList{t->AddWorld(install, "W")};
     }},
};

INSTANTIATE_TEST_SUITE_P(Trees, SaveSearchTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const ::testing::TestParamInfo<TreeCase>& param_info) {
                           return param_info.param.label;
                         });

TEST_F(SaveSearchTest, NothingFoundListsEveryPlaceLookedAt) {
  const QString mine = tree_.MakeDir("mine");
  tree_.Write("home/.local/share/Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\" { \"1\" {\n\"path\" \"" + Path("unplugged").toUtf8() + "\"\n} }");
  const SaveSearch search = SearchLocalSaves(Home(), {mine, Path("gone")});
  EXPECT_TRUE(search.saves.isEmpty());
  EXPECT_TRUE(search.installs.isEmpty());

  QStringList present;
  QStringList absent;
  for (const SearchedPlace& place : search.searched)
    (place.present ? present : absent) << place.path;
  EXPECT_EQ(present, (QStringList{Home() + "/.local/share/Steam",
                                  Home() + "/*/steamapps/appmanifest_2394010.acf", mine}));
  const QStringList expected_absent = {
      Home() + "/.steam/steam",
      Home() + "/.steam/root",
      Home() + "/.steam/debian-installation",
      Home() + "/Steam",
      Home() + "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
      Home() + "/.var/app/com.valvesoftware.Steam/.steam/steam",
      Home() + "/snap/steam/common/.local/share/Steam",
      Home() + "/snap/steam/common/.steam/steam",
      Path("unplugged"),
      // The game client's Proton prefix in the one library there is.
      Home() +
          "/.local/share/Steam/steamapps/compatdata/1623730/pfx/drive_c/users/steamuser/"
          "AppData/Local/Pal/Saved/SaveGames",
      Path("gone"),
  };
  EXPECT_EQ(absent, expected_absent);
}

TEST_F(SaveSearchTest, UserFoldersOfEveryKind) {
  struct Case {
    const char* label;
    QString folder;  // the user's search folder
    QString world;   // what it must find
  };
  const QString install = "user/install";
  tree_.Write(install + "/PalServer.sh", "x");
  const Case cases[] = {
      {"a world folder", [&] { return AddWorld("user/a", "WORLD"); }(),
       Path("user/a/Pal/Saved/SaveGames/0/WORLD")},
      {"a save root", Path("user/b/Pal/Saved/SaveGames/0"), AddWorld("user/b", "WORLD")},
      {"a server install", Path(install), AddWorld(install, "WORLD")},
      {"a folder of installs", Path("user/servers"), AddWorld("user/servers/one", "WORLD")},
      {"a force_install_dir install", Path("user/forced"),
       AddWorld(ForceInstall("user/forced"), "WORLD")},
      {"a Steam library", Path("user/library"),
       AddWorld(InstallServer("user/library", "Palworld Server"), "WORLD")},
  };
  for (const Case& c : cases) {
    const SaveSearch search = SearchLocalSaves(Home(), {c.folder, c.folder + "/"});
    EXPECT_EQ(search.saves, QStringList{c.world}) << c.label;
  }
}

TEST_F(SaveSearchTest, DialogFolderIsRememberedOwnerOnlyAndOfferedAgain) {
  EXPECT_TRUE(RememberedSaveFolder().isEmpty());
  const QString install = InstallServer("home/Steam");
  AddWorld(install, "STEAMWORLD");
  EXPECT_EQ(QDir::cleanPath(InitialSaveFolder(Home())), Path(install + "/Pal/Saved/SaveGames/0"));

  const QString chosen = AddWorld("backups/copy", "COPY");
  QString error;
  ASSERT_TRUE(RememberSaveFolder(chosen, &error)) << error.toStdString();
  EXPECT_EQ(RememberedSaveFolder(), chosen);
  EXPECT_EQ(InitialSaveFolder(Home()), chosen);
  EXPECT_EQ(DetectLocalSaves(Home()),
            (QStringList{Path(install + "/Pal/Saved/SaveGames/0/STEAMWORLD"), chosen}));
  const QString file = Path("state/quillet/chosen_save_folder");
  struct stat meta {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &meta), 0);
  EXPECT_EQ(meta.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(QFile::encodeName(Path("state/quillet")).constData(), &meta), 0);
  EXPECT_EQ(meta.st_mode & 0777, 0700u);

  // What is not a folder is never kept, and the earlier choice stays.
  EXPECT_FALSE(RememberSaveFolder(Path("missing")));
  EXPECT_FALSE(RememberSaveFolder("relative/folder"));
  EXPECT_EQ(RememberedSaveFolder(), chosen);

  // A remembered folder that has gone is not offered.
  ASSERT_TRUE(QDir(Path("backups")).removeRecursively());
  EXPECT_TRUE(RememberedSaveFolder().isEmpty());
  EXPECT_EQ(QDir::cleanPath(InitialSaveFolder(Home())), Path(install + "/Pal/Saved/SaveGames/0"));
}

TEST_F(SaveSearchTest, ConfiguredFoldersComeFirstAndAMalformedListKeepsTheDefault) {
  struct Case {
    const char* line;  // the [saves] section's search_folders line
    QStringList folders;
  };
  const QString home = QDir::homePath();
  const Case cases[] = {
      {"search_folders=/srv/palworld", {"/srv/palworld"}},
      {"search_folders=~/servers, /mnt/games/, /srv/a",
       {home + "/servers", "/mnt/games", "/srv/a"}},
      {"search_folders=\"/srv/with, comma\"", {"/srv/with, comma"}},
      {"search_folders=relative/folder, /srv/a", {}},
      {"search_folders=C:\\Servers", {}},
      {"search_folders=", {}},
  };
  const QString remembered = tree_.MakeDir("chosen");
  ASSERT_TRUE(RememberSaveFolder(remembered));
  for (const Case& c : cases) {
    const QString file = tree_.Write("quillet.conf", QByteArray("[saves]\n") + c.line + "\n");
    AppConfig::Load(CommandLine(QStringList{"quillet", "--config=" + file}));
    EXPECT_EQ(AppConfig::Get().save_search_folders, c.folders) << c.line;
    EXPECT_EQ(UserSaveSearchFolders(), c.folders + QStringList{remembered}) << c.line;
  }
  AppConfig::Set(AppConfig());
}

TEST_F(SaveSearchTest, LoopsFifosAndUnreadableFoldersEndTheLookThere) {
  const QString install = InstallServer("home/Steam");
  const QString world = AddWorld(install, "W");
  // A link to itself, and two links to each other, where Steam roots and libraries are expected.
  Link(Path("home/.steam/steam"), "home/.steam/steam");
  Link(Path("home/.steam/b"), "home/.steam/root");
  Link(Path("home/.steam/root"), "home/.steam/b");
  WriteLibraryFolders("home/Steam", {Path("home/.steam/root"), Path("home/Steam/loop")});
  Link(Path("home/Steam"), "home/Steam/loop");  // a folder containing a link to itself
  // FIFOs where Steam's files and a force_install_dir manifest are expected: never waited on.
  tree_.MakeDir("home/.local/share/Steam/steamapps");
  tree_.MakeDir("home/fifo-server/steamapps");
  for (const char* fifo :
       {"home/.local/share/Steam/steamapps/libraryfolders.vdf",
        "home/.var/app/com.valvesoftware.Steam/.steam/registry.vdf",
        "home/fifo-server/steamapps/appmanifest_2394010.acf", "chosen_save_folder_fifo"}) {
    QDir().mkpath(QFileInfo(Path(fifo)).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(fifo)).constData(), 0600), 0) << fifo;
  }
  tree_.MakeDir("state/quillet");
  Link(Path("chosen_save_folder_fifo"), "state/quillet/chosen_save_folder");
  // A folder no one may enter, in the home folder and as a user folder.
  const QString closed = tree_.MakeDir("home/closed/steamapps");
  ASSERT_EQ(::chmod(QFile::encodeName(Path("home/closed")).constData(), 0), 0);

  const SaveSearch search =
      SearchLocalSaves(Home(), {Path("home/closed"), Path("home/Steam/loop")});
  ::chmod(QFile::encodeName(Path("home/closed")).constData(), 0700);
  EXPECT_EQ(search.saves, QStringList{world});
  EXPECT_TRUE(RememberedSaveFolder().isEmpty());
}

TEST(SteamRootsTest, ChildIgnoringCasePrefersTheExactName) {
  FileTree tree;
  tree.MakeDir("lib/SteamApps");
  EXPECT_EQ(SteamAppsFolder(tree.Path("lib")), tree.Path("lib/SteamApps"));
  tree.MakeDir("lib/steamapps");
  EXPECT_EQ(SteamAppsFolder(tree.Path("lib")), tree.Path("lib/steamapps"));
  tree.Write("other/STEAMAPPS", "a file");
  EXPECT_TRUE(SteamAppsFolder(tree.Path("other")).isEmpty());
  EXPECT_TRUE(SteamAppsFolder(tree.Path("missing")).isEmpty());
}

}  // namespace
}  // namespace quillet
