// Save search over Steam installations, force_install_dir installs and the user's folders.
#include "saves/save_search.h"

#include <QDir>
#include <QFileInfo>

#include "base/app_config.h"
#include "platform/paths.h"
#include "saves/chosen_save_folder.h"
#include "saves/key_values.h"
#include "saves/save_detection.h"
#include "saves/steam_locator.h"
#include "saves/steam_roots.h"

namespace quillet {
namespace {

constexpr qint64 kMaxManifestBytes = 1024 * 1024;
constexpr char kServerManifest[] = "appmanifest_2394010.acf";

// Immediate sub-folders as full paths in name order; `hidden` adds hidden ones, which save roots
// and player folders are listed with and the home folder is not, so its dot-folders are never
// probed.
QStringList Subfolders(const QString& folder, bool hidden) {
  QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
  if (hidden) filters |= QDir::Hidden;
  QStringList paths;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(filters, QDir::Name)) paths.append(dir.filePath(name));
  return paths;
}

// True when `folder` is a server installed with SteamCMD's force_install_dir: it holds its own
// steamapps/appmanifest_2394010.acf naming the server's app id, while the install folder that
// manifest names under steamapps/common is not there (in a Steam library it is, and the library
// search finds it). Only the two spellings Steam uses are tried, so that a large folder is not
// listed for it.
bool IsForcedServerInstall(const QString& folder) {
  // Each spelling is tried on its own: a manifest that is missing, unparsable or names another app
  // moves on to the next, and false comes only after both.
  for (const char* name : {"steamapps", "SteamApps"}) {
    const QString steamapps = JoinPath(folder, QString::fromLatin1(name));
    QByteArray bytes;
    if (!ReadSmallFile(JoinPath(steamapps, QString::fromLatin1(kServerManifest)), kMaxManifestBytes,
                       &bytes))
      continue;
    QList<KeyValue> pairs;
    if (!ParseKeyValues(QString::fromUtf8(bytes), &pairs)) continue;
    const KeyValue* state = FindKeyValue(pairs, QStringLiteral("AppState"));
    if (!state || !state->is_block ||
        state->ChildValue(QStringLiteral("appid")).trimmed() != QString::number(kPalServerAppId))
      continue;
    const QString installdir = NormalizeSteamPath(state->ChildValue(QStringLiteral("installdir")));
    const QString library_install =
        JoinPath(JoinPath(steamapps, QStringLiteral("common")), installdir);
    // An empty installdir also counts as forced, since no library folder can be named for it.
    if (installdir.isEmpty() || !QFileInfo(library_install).isDir()) return true;
  }
  return false;
}

// Builds one SaveSearch across the search steps: installs and worlds are deduplicated by folder
// identity, places by exact path string.
class Search {
 public:
  // The first record of a place keeps its presence flag even if a later call sees the place
  // differently.
  void AddPlace(const QString& path, bool present) {
    for (const SearchedPlace& place : result_.searched)
      if (place.path == path) return;
    result_.searched.append({path, present});
  }

  void AddInstall(const QString& folder) {
    if (QFileInfo(folder).isDir() && installs_.Insert(folder)) result_.installs.append(folder);
  }

  void AddWorld(const QString& folder) {
    if (IsValidSaveFolder(folder) && worlds_.Insert(folder)) result_.saves.append(folder);
  }

  void AddWorldsUnder(const QString& save_root) {
    if (!QFileInfo(save_root).isDir()) return;
    for (const QString& world : Subfolders(save_root, true)) AddWorld(world);
  }

  // Takes the worlds of the installs found since the last call.
  void CollectWorlds() {
    // collected_ counts the installs already walked, so each save root is walked once although
    // CollectWorlds runs after every search step.
    for (; collected_ < result_.installs.size(); ++collected_)
      AddWorldsUnder(SaveRootOf(result_.installs[collected_]));
  }

  void SearchSteam(const QString& home) {
    for (const QString& root : SteamRootCandidates(home)) AddPlace(root, QFileInfo(root).isDir());
    const SteamLibraryScan scan = ScanSteamLibraries(home);
    for (const QString& library : scan.libraries) AddPlace(library, true);
    for (const QString& missing : scan.missing_libraries) AddPlace(missing, false);
    for (const QString& install : FindGameFoldersIn(
             scan.libraries, QString::fromLatin1(kPalServerFolderName), kPalServerAppId))
      AddInstall(install);
    // Library installs' worlds are collected before the Proton prefixes and the game's own folder
    // are searched, so server worlds come first in `saves`.
    CollectWorlds();
    for (const QString& library : scan.libraries) SearchProtonPrefix(library);
    const QString game_saves = GameSaveGamesFolder();
    if (!game_saves.isEmpty()) SearchCoopSaveGames(game_saves);
  }

  // steamapps/compatdata/1623730/pfx/.../SaveGames/<SteamID64>/<world> of one library.
  void SearchProtonPrefix(const QString& library) {
    const QString steamapps = SteamAppsFolder(library);
    if (steamapps.isEmpty()) return;
    // For steamapps at /g/steamapps this gives
    // /g/steamapps/compatdata/1623730/pfx/drive_c/users/steamuser/AppData/Local/Pal/Saved/SaveGames.
    const QString save_games = JoinPath(JoinPath(JoinPath(steamapps, QStringLiteral("compatdata")),
                                                 QString::number(kPalworldAppId)),
                                        QString::fromLatin1(kProtonSaveGamesSuffix));
    SearchCoopSaveGames(save_games);
  }

  // <save games folder>/<SteamID64>/<world>: the game's own worlds, made in co-op or single
  // player (in its Proton prefix on Linux, in %LOCALAPPDATA% on Windows).
  void SearchCoopSaveGames(const QString& save_games) {
    const bool present = QFileInfo(save_games).isDir();
    AddPlace(save_games, present);
    if (!present) return;
    // Two levels: each player folder is walked as a save root, and AddWorld validates each of its
    // sub-folders.
    for (const QString& player : Subfolders(save_games, true)) AddWorldsUnder(player);
  }

  void SearchHome(const QString& home) {
    // Recorded as a pattern rather than a real path, present when the home folder itself is a
    // directory; its children are what is probed for the manifest.
    AddPlace(JoinPath(home, QStringLiteral("*/steamapps/")) + QString::fromLatin1(kServerManifest),
             QFileInfo(home).isDir());
    for (const QString& folder : Subfolders(home, false))
      if (IsForcedServerInstall(folder)) AddInstall(folder);
    CollectWorlds();
  }

  void SearchUserFolder(const QString& folder) {
    const bool present = QFileInfo(folder).isDir();
    AddPlace(folder, present);
    if (!present) return;
    // A user folder is tried at every level it might be: a world, a save root, a server install, a
    // folder of installs and a Steam library; the identity sets drop repeats.
    AddWorld(folder);
    AddWorldsUnder(folder);
    if (QFileInfo(SaveRootOf(folder)).isDir() || IsForcedServerInstall(folder)) AddInstall(folder);
    if (!SteamAppsFolder(folder).isEmpty()) {
      for (const QString& install :
           FindGameFoldersIn({folder}, QString::fromLatin1(kPalServerFolderName), kPalServerAppId))
        AddInstall(install);
    }
    for (const QString& child : Subfolders(folder, true))
      if (QFileInfo(SaveRootOf(child)).isDir() || IsForcedServerInstall(child)) AddInstall(child);
    CollectWorlds();
  }

  // Moves the result out, leaving result_ moved-from, so this is the last call on a Search.
  SaveSearch Take() { return std::move(result_); }

 private:
  SaveSearch result_;
  FolderIdentities installs_;
  FolderIdentities worlds_;
  qsizetype collected_ = 0;
};

}  // namespace

QStringList UserSaveSearchFolders() {
  QStringList folders = AppConfig::Get().save_search_folders;
  const QString remembered = RememberedSaveFolder();
  // removeDuplicates compares strings only; the same folder under another spelling is left to the
  // identity sets of the search.
  if (!remembered.isEmpty()) folders.append(remembered);
  folders.removeDuplicates();
  return folders;
}

SaveSearch SearchLocalSaves(const QString& home, const QStringList& user_folders) {
  Search search;
  // This order fixes the order of installs, saves and places: Steam first, then the home folder's
  // forced installs, then each user folder in list order.
  search.SearchSteam(home);
  search.SearchHome(home);
  for (const QString& folder : user_folders) search.SearchUserFolder(folder);
  return search.Take();
}

}  // namespace quillet
