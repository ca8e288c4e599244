// Save folder validity, detection and the manual choice's starting folder.
#include "saves/save_detection.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "platform/paths.h"
#include "saves/chosen_save_folder.h"
#include "saves/save_search.h"

namespace quillet {

// JoinPath adds a slash only when the install folder lacks one, so "/srv/PalServer" and
// "/srv/PalServer/" both give "/srv/PalServer/Pal/Saved/SaveGames/0/".
QString SaveRootOf(const QString& install_folder) {
  return JoinPath(install_folder, QString::fromLatin1(kSaveRootSuffix));
}

bool HoldsPlayersFolder(const QList<FolderEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
    return entry.name == QLatin1String("Players") && entry.kind == FolderEntryKind::kFolder;
  });
}

bool IsValidSaveFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  // canonicalFilePath resolves links and is empty for a path that does not exist, so a vanished
  // folder or a dangling link fails before any listing.
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  QList<FolderEntry> entries;
  QString error;
  return !canonical.isEmpty() &&
         ListFolder(canonical, &entries, &error) == FolderListing::kListed &&
         HoldsPlayersFolder(entries);
}

QStringList DetectLocalSaves(const QString& home) {
  return SearchLocalSaves(home, UserSaveSearchFolders()).saves;
}

QString InitialSaveFolder(const QString& home) {
  // Any non-empty remembered folder is returned first, ahead of every search result.
  const QString remembered = RememberedSaveFolder();
  if (!remembered.isEmpty()) return remembered;
  const QStringList installs = SearchLocalSaves(home, UserSaveSearchFolders()).installs;
  for (const QString& install : installs) {
    const QString root = SaveRootOf(install);
    if (QFileInfo(root).isDir()) return root;
  }
  // The game's own worlds (Windows): one folder per player of this machine.
  if (const QString game_saves = GameSaveGamesFolder();
      !game_saves.isEmpty() && QFileInfo(game_saves).isDir())
    return game_saves;
  // Reached only when no install has a save root and the game's own folder is absent; the Steam
  // path that follows may be empty even when ReadSteamPath returns true.
  if (!installs.isEmpty()) return installs.front();
  QString steam;
  if (ReadSteamPath(&steam, home)) return steam;
  return QString();
}

}  // namespace quillet
