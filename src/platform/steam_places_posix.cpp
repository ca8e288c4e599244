// Linux: no system registry; Steam's registry.vdf files and default folders under the home folder.
#include "platform/steam_places.h"

#include <QDir>

namespace quillet {

// Clears the out value first, so a caller that reads it after the false return sees an empty path
// rather than whatever it held before.
bool ReadSteamRegistryKey(QString* steam_path) {
  steam_path->clear();
  return false;
}

// Each path is built under `home` whether or not the file exists, so callers must check that it is
// there before reading it.
QStringList SteamRegistryFiles(const QString& home) {
  const QDir base(home);
  return {base.filePath(QStringLiteral(".steam/registry.vdf")),
          base.filePath(QStringLiteral(".var/app/com.valvesoftware.Steam/.steam/registry.vdf")),
          base.filePath(QStringLiteral("snap/steam/common/.steam/registry.vdf"))};
}

QStringList UsualSteamRoots(const QString& home) {
  // Each entry is relative to `home`, and callers try them in this order, so an entry placed
  // earlier wins over the ones after it.
  static const char* const kRoots[] = {
      ".steam/steam",
      ".steam/root",
      ".steam/debian-installation",
      ".local/share/Steam",
      "Steam",
      ".var/app/com.valvesoftware.Steam/.local/share/Steam",
      ".var/app/com.valvesoftware.Steam/.steam/steam",
      "snap/steam/common/.local/share/Steam",
      "snap/steam/common/.steam/steam",
  };
  const QDir base(home);
  QStringList roots;
  for (const char* root : kRoots) roots.append(base.filePath(QString::fromLatin1(root)));
  return roots;
}

}  // namespace quillet
