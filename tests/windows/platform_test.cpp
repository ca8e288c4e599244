// The Windows pieces of the platform and saves layers, as a Windows program under Wine in a Wine
// prefix of its own (each test case runs in a fresh one): Steam's registry key, the game's co-op
// worlds under %LOCALAPPDATA%, folders with non-ASCII names, the action lock between processes,
// the running game, the operating-system string and device identifier, and the refusals of output
// paths that are devices or folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include <windows.h>

#include "platform/device_id_codec.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/steam_places.h"
#include "platform/system_info.h"
#include "saves/archive_output.h"
#include "saves/file_tree.h"
#include "saves/save_archive.h"
#include "saves/save_check.h"
#include "saves/save_detection.h"
#include "saves/save_search.h"
#include "saves/steam_locator.h"
#include "saves/world_list.h"

#include "base/app_config.h"

namespace quillet {
namespace {

using testing::FileTree;

// The host's 17-digit Steam id, used as the name of the co-op world's parent folder; the co-op
// test expects DescribeWorlds to hand back exactly this text as the world's steam_id.
constexpr char kSteamId[] = "76561198012345678";

// RegSetKeyValueW creates the key path if it is missing. Its byte count includes the terminating
// null: a 10-character path is written as (10 + 1) * 2 = 22 bytes, because wchar_t is two bytes on
// Windows.
bool SetRegistryText(HKEY root, const wchar_t* key, const wchar_t* name, const QString& value) {
  const std::wstring text = value.toStdWString();
  return RegSetKeyValueW(root, key, name, REG_SZ, text.c_str(),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Registry values and the library file hold backslash paths, so Qt's forward-slash paths are
// converted before they are written.
QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// A world folder as the game leaves it: Level.sav and the Players folder with one player.
void MakeWorld(FileTree& tree, const QString& world, const QString& player_file) {
  tree.Write(world + QStringLiteral("/Level.sav"), testing::SaveFileBytes(4096, 7));
  tree.Write(world + QStringLiteral("/LevelMeta.sav"), testing::SaveFileBytes(512, 8));
  // The player file goes under Players/; the Steam test expects DescribeWorlds to count it as the
  // world's single player file.
  tree.Write(world + QStringLiteral("/Players/") + player_file, testing::SaveFileBytes(1024, 9));
}

// A Steam root with one library holding the dedicated server and one world in its save root.
QString MakeSteam(FileTree& tree, const QString& root_name) {
  const QString root = tree.MakeDir(root_name);
  // The library list names the root itself as its only library. The file's quoted strings escape
  // backslashes, so each one in the native path is doubled before it goes between the quotes.
  tree.Write(root_name + QStringLiteral("/steamapps/libraryfolders.vdf"),
             QStringLiteral("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"%1\"\n\t}\n}\n")
                 .arg(Native(root).replace(QStringLiteral("\\"), QStringLiteral("\\\\")))
                 .toUtf8());
  // The manifest's installdir is PalServer, the folder under steamapps/common that holds the world
  // written below.
  tree.Write(root_name + QStringLiteral("/steamapps/appmanifest_2394010.acf"),
             "\"AppState\"\n{\n\t\"appid\"\t\t\"2394010\"\n\t\"name\"\t\t\"Palworld Dedicated "
             "Server\"\n\t\"installdir\"\t\t\"PalServer\"\n}\n");
  // A 32-hex-digit world folder under SaveGames/0. The Steam test expects the search to end at
  // exactly this folder.
  MakeWorld(tree,
            root_name + QStringLiteral("/steamapps/common/PalServer/Pal/Saved/SaveGames/0/"
                                       "0123456789ABCDEF0123456789ABCDEF"),
            QStringLiteral("0A1B2C3D000000000000000000000000.sav"));
  return root;
}

TEST(WindowsSteam, SteamPathComesFromTheRegistryAndLeadsToTheServerWorld) {
  FileTree tree;
  const QString root = MakeSteam(tree, QStringLiteral("Jürgen/Steam"));
  // A fresh Wine prefix names "C:\Program Files (x86)\Steam", where nothing is installed.
  EXPECT_TRUE(SearchLocalSaves(QDir::homePath(), {}).saves.isEmpty());
  QString steam_path;

  // The root sits under a folder with a non-ASCII name, so this checks that the wide-character
  // registry value comes back through ReadSteamPath unchanged.
  ASSERT_TRUE(
      SetRegistryText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", Native(root)));
  ASSERT_TRUE(ReadSteamPath(&steam_path));
  EXPECT_EQ(steam_path, root);
  const SteamFolderSet libraries = ListSteamLibraries();
  ASSERT_EQ(libraries.size(), 1u);
  // The files are compared rather than the strings, so separator or spelling differences in the
  // path read from the library file do not matter.
  EXPECT_TRUE(IsSameFileObject(*libraries.begin(), root));
  const SaveSearch search = SearchLocalSaves(QDir::homePath(), {});
  // On failure the message lists every folder found, one per line.
  ASSERT_EQ(search.saves.size(), 1) << search.saves.join(u'\n').toStdString();
  EXPECT_TRUE(search.saves[0].endsWith(QStringLiteral("/0/0123456789ABCDEF0123456789ABCDEF")));
  EXPECT_TRUE(search.saves[0].contains(QStringLiteral("Jürgen")));
  const QList<FoundWorld> worlds = DescribeWorlds(search.saves);
  ASSERT_EQ(worlds.size(), 1);
  EXPECT_EQ(worlds[0].kind, WorldKind::kDedicatedServer);
  EXPECT_EQ(worlds[0].player_files, 1);
}

// The key exists but has no SteamPath value. ReadSteamPath must still succeed and must empty its
// output rather than keep the earlier text, and no libraries may follow from it.
TEST(WindowsSteam, AKeyWithoutSteamPathIsFoundButEmpty) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, nullptr, 0,
                            KEY_WRITE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The result is ignored: the value may not have existed, and only its absence matters here.
  RegDeleteValueW(key, L"SteamPath");
  RegCloseKey(key);
  QString steam_path = QStringLiteral("left over");
  EXPECT_TRUE(ReadSteamPath(&steam_path));
  EXPECT_TRUE(steam_path.isEmpty());
  EXPECT_TRUE(ListSteamLibraries().empty());
}

// %LOCALAPPDATA% moved to a user folder with a Chinese name, as for a user called 李雷.
TEST(WindowsCoop, WorldsInTheGamesOwnFolderAreFoundWithTheHostsSteamId) {
  // Setting Local AppData under User Shell Folders moves both folders derived from it, the game's
  // SaveGames and the program's state folder, under this non-ASCII user folder.
  const QString local = QStringLiteral("C:/users/李雷/AppData/Local");
  ASSERT_TRUE(QDir().mkpath(local));
  ASSERT_TRUE(
      SetRegistryText(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                      L"Local AppData", Native(local)));
  ASSERT_EQ(GameSaveGamesFolder(), local + QStringLiteral("/Pal/Saved/SaveGames"));
  EXPECT_EQ(StateDirectory(), local + QStringLiteral("/quillet"));

  // The co-op layout is SaveGames/<host steam id>/<32 hex digits>.
  const QString world =
      GameSaveGamesFolder() +
      QStringLiteral("/%1/C0FFEE00C0FFEE00C0FFEE00C0FFEE00").arg(QLatin1String(kSteamId));
  ASSERT_TRUE(QDir().mkpath(world + QStringLiteral("/Players")));
  // Only Level.sav and the player file named by kCoopHostPlayerFile are written, and the co-op
  // kind and steam id are expected from that much alone.
  for (const auto& [name, bytes] :
       {std::pair{QStringLiteral("Level.sav"), testing::SaveFileBytes(2048, 1)},
        std::pair{QString::fromLatin1(kCoopHostPlayerFile), testing::SaveFileBytes(512, 2)}}) {
    QFile file(world + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const SaveSearch search = SearchLocalSaves(QDir::homePath(), {});
  // Comparing the whole list shows that no other folder is reported, including the empty Steam
  // install a fresh prefix names.
  ASSERT_EQ(search.saves, QStringList{world});
  const QList<FoundWorld> worlds = DescribeWorlds(search.saves);
  ASSERT_EQ(worlds.size(), 1);
  EXPECT_EQ(worlds[0].kind, WorldKind::kCoop);
  EXPECT_EQ(worlds[0].steam_id, QLatin1String(kSteamId));
  EXPECT_TRUE(CoopWorldText(worlds[0].steam_id).contains(QStringLiteral("Your new player file")));

  // The world packs from there into the private work folder, under the same Chinese name.
  QString error;
  // The work folder lies under the redirected Local AppData, so packing reads and writes non-ASCII
  // paths at both ends.
  const QString work = PrivateWorkFolder(&error);
  ASSERT_FALSE(work.isEmpty()) << error.toStdString();
  EXPECT_TRUE(work.startsWith(local));
  const QString archive = work + QStringLiteral("/PalSavedInfo.zip");
  ASSERT_TRUE(PackSaveFolder(world, archive, {}, &error)) << error.toStdString();
  EXPECT_GT(QFileInfo(archive).size(), 0);
}

// The folder chooser opens where a world most likely is: the dedicated server's save root, else
// the game's own folder of worlds.
TEST(WindowsFolderChooser, OpensAtTheServersSaveRootElseTheGamesSaveGames) {
  // At first only the co-op SaveGames folder exists and no Steam path is set, so the chooser must
  // fall back to that folder.
  const QString local = QStringLiteral("C:/users/Ana/AppData/Local");
  ASSERT_TRUE(
      QDir().mkpath(local + QStringLiteral("/Pal/Saved/SaveGames/") + QLatin1String(kSteamId)));
  ASSERT_TRUE(
      SetRegistryText(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                      L"Local AppData", Native(local)));
  // cleanPath drops a trailing slash or "." segment before the comparison; comparing std::string
  // values gives readable failure output.
  EXPECT_EQ(QDir::cleanPath(InitialSaveFolder(QDir::homePath())).toStdString(),
            (local + QStringLiteral("/Pal/Saved/SaveGames")).toStdString());

  FileTree tree;
  const QString root = MakeSteam(tree, QStringLiteral("Steam"));
  // Once the registry names a Steam root with the server installed, the chooser must prefer the
  // server's SaveGames/0, even though the co-op folder still exists.
  ASSERT_TRUE(
      SetRegistryText(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", Native(root)));
  EXPECT_EQ(
      QDir::cleanPath(InitialSaveFolder(QDir::homePath())).toStdString(),
      (root + QStringLiteral("/steamapps/common/PalServer/Pal/Saved/SaveGames/0")).toStdString());
}

class WindowsLock : public ::testing::Test {
 protected:
  // Starts the helper holding the lock on `path`; its first line says what it got.
  std::unique_ptr<QProcess> StartHolder(const QString& program, const QString& path,
                                        QString* said) {
    // The helper prints its verdict and flushes before it blocks on standard input, so a single
    // readLine after waitForReadyRead gets "taken", "busy" or "error". Each wait is bounded at 30
    // s.
    auto process = std::make_unique<QProcess>();
    process->start(program, {path});
    EXPECT_TRUE(process->waitForStarted(30000));
    EXPECT_TRUE(process->waitForReadyRead(30000));
    *said = QString::fromLatin1(process->readLine()).trimmed();
    return process;
  }
  // Sends the line the helper waits for and closes its input, so it returns from main and ends.
  // Closing the channel also ends a getline that never got a newline.
  static void Release(QProcess* process) {
    process->write("\n");
    process->closeWriteChannel();
    EXPECT_TRUE(process->waitForFinished(30000));
  }
  // The six X's are replaced to make the name unique. The folder and everything in it are removed
  // when the fixture is destroyed.
  QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/Jürgen-XXXXXX")};
};

TEST_F(WindowsLock, OneHolderAtATimeAcrossProcessesUntilItEndsOrIsKilled) {
  const QString path = dir_.filePath(QStringLiteral("action.lock"));
  QString said;
  auto holder = StartHolder(QStringLiteral(QUILLET_LOCK_HOLDER), path, &said);
  ASSERT_EQ(said, QStringLiteral("taken"));

  std::unique_ptr<FileLock> lock;
  QByteArray note;
  QString error;
  // A taker in this process is refused while the helper holds the lock, and it reads back the note
  // the helper left, "helper holds it".
  EXPECT_EQ(FileLock::TryTake(path, "test", &lock, &note, &error), FileLock::Attempt::kBusy);
  EXPECT_EQ(note, QByteArray("helper holds it"));
  auto second = StartHolder(QStringLiteral(QUILLET_LOCK_HOLDER), path, &said);
  EXPECT_EQ(said, QStringLiteral("busy"));
  // The busy helper is released first, so the first helper still holds the lock up to its own
  // release; after that the lock is free.
  Release(second.get());
  Release(holder.get());

  // Now this process holds the lock with its own note, and a new helper is refused until reset
  // gives it up.
  ASSERT_EQ(FileLock::TryTake(path, "test holds it", &lock, &note, &error),
            FileLock::Attempt::kTaken)
      << error.toStdString();
  second = StartHolder(QStringLiteral(QUILLET_LOCK_HOLDER), path, &said);
  EXPECT_EQ(said, QStringLiteral("busy"));
  Release(second.get());
  lock.reset();

  // A holder that is killed frees the lock.
  holder = StartHolder(QStringLiteral(QUILLET_LOCK_HOLDER), path, &said);
  ASSERT_EQ(said, QStringLiteral("taken"));
  // kill ends the helper without it ever reading its input line, so only the end of the process
  // can free the lock before the next take.
  holder->kill();
  ASSERT_TRUE(holder->waitForFinished(30000));
  EXPECT_EQ(FileLock::TryTake(path, "test", &lock, &note, &error), FileLock::Attempt::kTaken);
}

TEST_F(WindowsLock, TheGameOrServerRunningIsFoundByItsProgramName) {
  // Nothing runs in a fresh prefix, so the list starts empty.
  EXPECT_TRUE(RunningGameWarnings().isEmpty());
  struct Case {
    QString program;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("PalServer-Win64-Shipping-Cmd.exe"), QStringLiteral("dedicated server")},
      {QStringLiteral("Palworld-Win64-Shipping.exe"), QStringLiteral("Palworld is running")},
  };
  for (const Case& one : cases) {
    const QString copy = dir_.filePath(one.program);
    // A copy of the lock helper under the game's or the server's program name stands in for that
    // program while it waits to be released.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_LOCK_HOLDER), copy));
    QString said;
    // Each copy locks its own file, so the second case is not refused as busy by the first.
    auto running = StartHolder(copy, dir_.filePath(one.program + QStringLiteral(".lock")), &said);
    const QStringList warnings = RunningGameWarnings();
    ASSERT_EQ(warnings.size(), 1) << one.program.toStdString();
    EXPECT_TRUE(warnings[0].contains(one.expected)) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(one.program)) << warnings[0].toStdString();
    Release(running.get());
    // Once the copy has ended, no warning remains.
    EXPECT_TRUE(RunningGameWarnings().isEmpty());
  }
}

TEST(WindowsSystemInfo, OperatingSystemStringFromTheSystemsVersion) {
  // The expected form is "windows", then three dot-separated numbers from the system version, then
  // "x86".
  static const QRegularExpression form(QStringLiteral("^windows\\d+\\.\\d+\\.\\d+x86$"));
  const QString text = QString::fromLatin1(SystemInfo::OperatingSystemString());
  EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
}

TEST(WindowsSystemInfo, OperatingSystemStringPrefersTheDesktopSearchVersion) {
  // A Version value under the desktop search key in HKLM takes precedence over the system version
  // and appears verbatim between "windows" and "x86".
  ASSERT_TRUE(SetRegistryText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows Desktop Search",
                              L"Version", QStringLiteral("7.0.6002.18005")));
  EXPECT_EQ(SystemInfo::OperatingSystemString(), QByteArray("windows7.0.6002.18005x86"));
}

TEST(WindowsSystemInfo, DeviceIdentifierIsKeptInTheRegistryInItsStoredForm) {
  // DeviceIdentifier also stores its value under the HKLM key read below; decoding that stored
  // text with the configured key must give back the same identifier.
  const QString id = SystemInfo::DeviceIdentifier();
  EXPECT_TRUE(IsValidDeviceId(id)) << id.toStdString();
  wchar_t stored[512] = {};
  // RegGetValueW takes and updates the size in bytes, hence sizeof rather than the element count
  // of 512.
  DWORD size = sizeof stored;
  ASSERT_EQ(
      RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Raziroruror",
                   L"assssr_addr", RRF_RT_REG_SZ, nullptr, stored, &size),
      ERROR_SUCCESS);
  QString decoded;
  ASSERT_TRUE(DecodeStoredDeviceId(QString::fromWCharArray(stored),
                                   DecodeDeviceIdKey(AppConfig::Get().device_id_key), &decoded));
  EXPECT_EQ(decoded, id);
}

TEST(WindowsSystemInfo, AStoredIdentifierIsUsedAndAnUnusableOneReplaced) {
  const QByteArray key = DecodeDeviceIdKey(AppConfig::Get().device_id_key);
  // A throwaway HKCU key keeps this test's stored value apart from the one DeviceIdentifier uses.
  const KeyStore store(QStringLiteral("HKEY_CURRENT_USER\\Software\\quillet-test\\Raziroruror"));
  DeviceIdSources sources;
  // A fixed adapter and a fixed tick count make the replacement predictable: it comes out as the
  // adapter's hardware address in hex, 0011223344AA.
  sources.list_adapters = [] {
    AdapterListing listing;
    NetworkAdapter adapter;
    adapter.hardware_address = QByteArray::fromHex("0011223344AA");
    adapter.first_gateway = QStringLiteral("192.168.1.1");
    listing.adapters = {adapter};
    return listing;
  };
  sources.tick_count = [] { return quint32{1}; };
  ASSERT_TRUE(store.WriteValue(QLatin1String(kDeviceIdValueName),
                               EncodeStoredDeviceId(QStringLiteral("Z9Y8X7W6V5U4"), key)));
  // A stored identifier that is usable is returned unchanged.
  EXPECT_EQ(ResolveDeviceIdentifier(store, key, sources), QStringLiteral("Z9Y8X7W6V5U4"));
  // This stored value differs from the accepted one by its hyphen and is not usable, so a new one
  // is built from the sources.
  ASSERT_TRUE(store.WriteValue(QLatin1String(kDeviceIdValueName),
                               EncodeStoredDeviceId(QStringLiteral("A1B2C3-4E5F6"), key)));
  EXPECT_EQ(ResolveDeviceIdentifier(store, key, sources), QStringLiteral("0011223344AA"));
  QString stored;
  // The replacement is written back to the store in encoded form, and decoding it gives the new
  // identifier.
  ASSERT_TRUE(store.ReadValue(QLatin1String(kDeviceIdValueName), &stored));
  QString decoded;
  ASSERT_TRUE(DecodeStoredDeviceId(stored, key, &decoded));
  EXPECT_EQ(decoded, QStringLiteral("0011223344AA"));
}

// Wine 8 cannot make a symbolic link or junction (CreateSymbolicLinkW reports success and makes
// nothing), so the refusal of reparse points is not tested here.
TEST(WindowsOutputPath, DevicesAndFoldersAreRefused) {
  FileTree tree;
  const QString folder = tree.MakeDir(QStringLiteral("李雷的存档"));
  const QString target = tree.Write(QStringLiteral("target.zip"), "old");
  struct Case {
    QString path;
    QString reason;
  };
  const Case refused[] = {
      {QStringLiteral("NUL"), QStringLiteral("is a device")},
      {QStringLiteral("CON"), QStringLiteral("is a device")},
      {QStringLiteral("COM1"), QStringLiteral("is a device")},
      {folder + QStringLiteral("/nul.zip"), QStringLiteral("is a device")},
      {folder + QStringLiteral("/LPT1.zip"), QStringLiteral("is a device")},
      {QStringLiteral("\\\\.\\NUL"), QStringLiteral("is a device")},
      {QStringLiteral("\\\\.\\PhysicalDrive0"), QStringLiteral("is a device")},
      {folder, QStringLiteral("is a folder")},
      {tree.Path(QStringLiteral("missing/out.zip")), QStringLiteral("does not exist")},
  };
  for (const Case& one : refused) {
    const ArchiveOutputCheck check = CheckArchiveOutput(one.path);
    EXPECT_FALSE(check.ok) << one.path.toStdString();
    EXPECT_TRUE(check.reason.contains(one.reason))
        << one.path.toStdString() << ": " << check.reason.toStdString();
  }
  // An existing regular file may be replaced, and so may a new name with a non-ASCII spelling in
  // an existing folder.
  EXPECT_TRUE(CheckArchiveOutput(target).ok);
  EXPECT_TRUE(CheckArchiveOutput(folder + QStringLiteral("/存档.zip")).ok);
}

TEST(WindowsOutputPath, AnArchiveReplacesOnlyTheFileThatWasChecked) {
  FileTree tree;
  const QString world = QStringLiteral("Jürgen/world");
  MakeWorld(tree, world, QStringLiteral("0A1B2C3D000000000000000000000000.sav"));
  const QString out = tree.Write(QStringLiteral("李雷/out.zip"), "old bytes");
  QString error;
  ASSERT_TRUE(PackSaveFolder(tree.Path(world), out, {}, &error)) << error.toStdString();
  QFile archive(out);
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  // "PK\x03\x04" is the zip local-file-header signature, so the old bytes were replaced by an
  // archive.
  EXPECT_EQ(archive.read(4), QByteArray("PK\x03\x04", 4));
  archive.close();
  // Only out.zip is left in the folder, so no temporary file from the write remains beside it.
  EXPECT_EQ(QDir(tree.Path(QStringLiteral("李雷"))).entryList(QDir::Files),
            QStringList{QStringLiteral("out.zip")});

  // A file put at an absent output path while the archive is written stays untouched.
  const QString late = tree.Path(QStringLiteral("李雷/late.zip"));
  ArchiveOutputFile file(late);
  ASSERT_TRUE(file.Open()) << file.error().toStdString();
  ASSERT_TRUE(file.Write("new", 3));
  // Another writer creates the target between Write and Commit. Commit must notice that the path
  // no longer matches what Open found, fail with "was changed", and leave that other file as it
  // was written.
  tree.Write(QStringLiteral("李雷/late.zip"), "someone else's");
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(file.error().contains(QStringLiteral("was changed"))) << file.error().toStdString();
  QFile kept(late);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("someone else's"));
}

TEST(WindowsPaths, LocalLowIsBesideLocalAppData) {
  // StateDirectory is <Local AppData>/quillet, so its parent is Local AppData; LocalLow must be
  // its sibling under AppData and must exist.
  const QString local = QFileInfo(StateDirectory()).absolutePath();
  EXPECT_TRUE(local.endsWith(QStringLiteral("/AppData/Local"))) << local.toStdString();
  EXPECT_EQ(LocalLowDirectory().toStdString(),
            (QFileInfo(local).absolutePath() + QStringLiteral("/LocalLow")).toStdString());
  EXPECT_TRUE(QFileInfo(LocalLowDirectory()).isDir());
}

TEST(WindowsPaths, StateFolderIsPrivateAndLongPathsWork) {
  EXPECT_TRUE(StateDirectory().endsWith(QStringLiteral("/AppData/Local/quillet")))
      << StateDirectory().toStdString();
  // Made by someone else first, with the rights it inherits from %LOCALAPPDATA%.
  ASSERT_TRUE(QDir().mkpath(StateDirectory()));
  QString error;
  // An existing folder that inherited its rights must be accepted and made private rather than
  // refused because something else created it.
  EXPECT_TRUE(EnsurePrivateFolder(StateDirectory(), &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo(StateDirectory()).isDir());
  // Wine 8 keeps no access list on a file or folder (it reads back one made from the Unix mode),
  // so the user-only list EnsurePrivateFolder sets is not checked here; that it is set without an
  // error is.
  ASSERT_TRUE(EnsurePrivateFolder(StateDirectory() + QStringLiteral("/run"), &error))
      << error.toStdString();
  // A folder path beyond 260 characters.
  QString deep = StateDirectory() + QStringLiteral("/long");
  while (deep.size() < 300) deep += QStringLiteral("/ünïcödé-folder-name");
  // The base path is extended with 20-character segments until it passes 300 characters, so both
  // folder creation and taking the lock go beyond the classic 260-character path limit.
  EXPECT_TRUE(EnsurePrivateFolder(deep, &error)) << error.toStdString();
  EXPECT_TRUE(QFileInfo(deep).isDir());
  const QString lock_path = deep + QStringLiteral("/action.lock");
  std::unique_ptr<FileLock> lock;
  QByteArray note;
  EXPECT_EQ(FileLock::TryTake(lock_path, "deep", &lock, &note, &error), FileLock::Attempt::kTaken)
      << error.toStdString();
}

}  // namespace
}  // namespace quillet
