/*
 * Looks in a folder for either of two marks of an installation: a matching desktop entry next to a
 * "bin" folder, or the Windows uninstaller inside the folder.
 */
#include "base/install_layout.h"

#include "base/product_info.h"

#include <QDir>
#include <QFileInfo>

namespace quillet {
namespace {

bool IsLinuxBinFolder(const QDir& folder) {
  if (folder.dirName() != QLatin1String("bin")) return false;
  // The entry path is taken relative to the bin folder, so /usr/bin is checked against
  // /usr/share/applications/<id>.desktop.
  const QString entry =
      QStringLiteral("../share/applications/%1.desktop").arg(QString::fromLatin1(DesktopEntryId()));
  return QFileInfo(folder.filePath(entry)).isFile();
}

bool IsWindowsInstallerFolder(const QDir& folder) {
  return QFileInfo(folder.filePath(QString::fromLatin1(kWindowsUninstallerName))).isFile();
}

}  // namespace

bool IsInstalledProgramFolder(const QString& folder) {
  const QDir dir(folder);
  return IsLinuxBinFolder(dir) || IsWindowsInstallerFolder(dir);
}

}  // namespace quillet
