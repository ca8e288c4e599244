// Where this system tells us Steam is: Steam's registry key (HKCU\Software\Valve\Steam, the
// Windows registry), the registry.vdf files in which Steam on Linux keeps that key, and the folders
// Steam installs itself in by default. The saves layer reads the files and folders named here.
// Nothing is cached; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace quillet {

// True when Steam's registry key could be opened; `steam_path` is then its "SteamPath" value, or
// empty when the key has none. Linux has no system registry: always false there.
bool ReadSteamRegistryKey(QString* steam_path);

// Steam's registry.vdf files under `home` (native, Flatpak and Snap installs) on Linux; none on
// Windows.
QStringList SteamRegistryFiles(const QString& home);

// The folders under `home` where Steam installs itself by default, in the order they are tried
// (Linux: ~/.steam/steam, ~/.steam/root, ~/.steam/debian-installation, ~/.local/share/Steam,
// ~/Steam where SteamCMD installs, the Flatpak and the Snap roots); none on Windows, where the
// registry key says where Steam is.
QStringList UsualSteamRoots(const QString& home);

}  // namespace quillet
