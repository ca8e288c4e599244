// Save folder validity, detection and the manual choice's starting folder.
#include "saves/save_detection.h"

#include <QDir>
#include <QFileInfo>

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
  // A file named "Players" does not make a world.
  return QFileInfo(dir.filePath(QStringLiteral("Players"))).isDir();
}

QStringList DetectLocalSaves(const QString& home) {
  QStringList saves;
  for (const QString& install :
       FindSteamGameFolders(QString::fromLatin1(kPalServerFolderName), home)) {
    const QString root = SaveRootOf(install);
    if (!QFileInfo(root).isDir()) continue;
    const QDir root_dir(root);
    for (const QString& world :
         root_dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
      const QString folder = root_dir.filePath(world);
      if (IsValidSaveFolder(folder)) saves.append(folder);
    }
  }
  return saves;
}

QString InitialSaveFolder(const QString& home) {
  const SteamFolderSet installs = FindSteamGameFolders(QStringLiteral("PALServer"), home);
  for (const QString& install : installs) {
    const QString root = SaveRootOf(install);
    if (QFileInfo(root).isDir()) return root;
  }
  for (const QString& install : installs) {
    if (QFileInfo::exists(install)) return install;
  }
  if (installs.empty()) {
    QString steam;
    if (ReadSteamPath(&steam, home)) return steam;
  }
  return QString();
}

}  // namespace quillet
