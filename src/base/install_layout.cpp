#include "base/install_layout.h"

#include "base/product_info.h"

#include <QDir>
#include <QFileInfo>

namespace quillet {

bool IsInstalledProgramFolder(const QString& folder) {
  const QDir bin(folder);
  if (bin.dirName() != QLatin1String("bin")) return false;
  const QString entry =
      QStringLiteral("../share/applications/%1.desktop").arg(QString::fromLatin1(DesktopEntryId()));
  return QFileInfo(bin.filePath(entry)).isFile();
}

}  // namespace quillet
