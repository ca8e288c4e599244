// Finds Steam on the local disk: every Steam installation of the user (steam_roots.h), their
// library folders, the apps installed in them and the install folders of a game. Nothing is cached;
// every call reads the disk again. Runs on whichever thread calls it (the UI thread in the window,
// the main thread in the CLI).
//
// Steam's files may carry Windows escaping ("D:\\\\SteamLibrary"); every path read from them goes
// through NormalizeSteamPath, so both separators and the doubled backslashes are handled.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <set>

namespace quillet {

struct SteamApp {
  int appid = 0;
  QString name;
  QString install_dir;  // absolute, "/" separators, none at the end
};

// Folder sets ordered by plain code-unit comparison.
using SteamFolderSet = std::set<QString>;

// The user's home folder, where Steam's Linux roots are looked for. Tests pass their own.
QString DefaultHomeFolder();

// Collapses doubled backslashes and turns the remaining backslashes into "/".
QString NormalizeSteamPath(const QString& raw);

// The one Steam folder: the "SteamPath" value of the system's registry key
// HKCU\Software\Valve\Steam (Windows; the key alone counts as found), else the "SteamPath" value
// under Registry/HKCU/Software/Valve/Steam of Steam's own registry.vdf (native, Flatpak and Snap
// installs), else the first existing usual Steam root (~/.steam/steam, ~/.local/share/Steam, the
// Flatpak and the Snap roots, ~/Steam). True when Steam's registry key or a root was found;
// `steam_path` may still be empty.
bool ReadSteamPath(QString* steam_path, const QString& home = DefaultHomeFolder());

// The library candidates of a libraryfolders.vdf text by its line rules: lines with exactly two
// quoted tokens whose first token is the next index key ("1" to "9", no gap) or "path".
QStringList LibraryFolderCandidates(const QByteArray& vdf_bytes);

// What a look through every Steam installation of the user found.
struct SteamLibraryScan {
  QStringList roots;              // the Steam installations that exist, each once by identity
  SteamFolderSet libraries;       // the roots and every existing library their files list
  QStringList missing_libraries;  // listed in a libraryfolders.vdf but not on the disk
};

// Every Steam installation (SteamRootCandidates) and every existing library listed in its own
// steamapps/libraryfolders.vdf ("SteamApps" too); the same folder under two path forms (a link,
// a second root that is the same folder) occurs once.
SteamLibraryScan ScanSteamLibraries(const QString& home = DefaultHomeFolder());
SteamFolderSet ListSteamLibraries(const QString& home = DefaultHomeFolder());

// One appmanifest_*.acf: false when it cannot be read or parsed, lacks "appid", "installdir" or
// "name", or its install folder is missing or empty.
bool ReadSteamAppManifest(const QString& manifest_path, SteamApp* app);

// Every readable app manifest of every library, in library order ("appmanifest_228980.acf" is
// never read).
QList<SteamApp> ListSteamAppsIn(const SteamFolderSet& libraries);
QList<SteamApp> ListSteamApps(const QString& home = DefaultHomeFolder());

// Install folders of the game whose folder name is `name` (ignoring case) or, when `appid` is not
// 0, whose manifest has that app id; only when no app manifest matches, the libraries'
// steamapps/common/<name> folders (name also ignoring case). An empty name gives the libraries
// themselves.
SteamFolderSet FindGameFoldersIn(const SteamFolderSet& libraries, const QString& name,
                                 int appid = 0);
SteamFolderSet FindSteamGameFolders(const QString& name, const QString& home = DefaultHomeFolder(),
                                    int appid = 0);

// True when both paths name the same file-system object, and also when either cannot be queried
// (the failure is logged).
bool IsSameFileObject(const QString& first, const QString& second);

// `base` + "/" + `child`, without doubling a separator already at the end of `base`.
QString JoinPath(const QString& base, const QString& child);

}  // namespace quillet
