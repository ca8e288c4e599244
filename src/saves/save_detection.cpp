// Save folder validity, detection and the manual choice's starting folder.
#include "saves/save_detection.h"

#include <QDir>
#include <QFileInfo>

#include "saves/chosen_save_folder.h"
#include "saves/save_search.h"

namespace quillet {

QString SaveRootOf(const QString& install_folder) {
  return JoinPath(install_folder, QString::fromLatin1(kSaveRootSuffix));
}

bool IsValidSaveFolder(const QString& folder) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  const QDir dir(folder);
  if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    return false;
  }
  // A file named "Players" does not make a world, nor does a link of that name: the packer does
  // not enter linked folders.
  const QFileInfo players(dir.filePath(QStringLiteral("Players")));
  return players.isDir() && !players.isSymLink();
}

QStringList DetectLocalSaves(const QString& home) {
  return SearchLocalSaves(home, UserSaveSearchFolders()).saves;
}

QString InitialSaveFolder(const QString& home) {
  const QString remembered = RememberedSaveFolder();
  if (!remembered.isEmpty()) return remembered;
  const QStringList installs = SearchLocalSaves(home, UserSaveSearchFolders()).installs;
  for (const QString& install : installs) {
    const QString root = SaveRootOf(install);
    if (QFileInfo(root).isDir()) return root;
  }
  if (!installs.isEmpty()) return installs.front();
  QString steam;
  if (ReadSteamPath(&steam, home)) return steam;
  return QString();
}

}  // namespace quillet
