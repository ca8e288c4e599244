// Where the user's Steam installations may be on the disk, and the small file and folder
// look-ups the Steam locator shares: a folder's child named in any letter case ("SteamApps"), a
// whole small file read without waiting on a FIFO, and a set of folders kept once by identity
// (device and inode, so a link to a folder counts as that folder). Nothing is cached. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>

namespace quillet {

// Every place a Steam installation of the user may be, in the order they are tried: the
// "SteamPath" of the system's registry key (Windows), the "SteamPath" of each of Steam's
// registry.vdf files (Linux: native, Flatpak, Snap), then the folders where Steam installs itself
// by default (Linux: ~/.steam/steam, ~/.steam/root, ~/.steam/debian-installation,
// ~/.local/share/Steam, ~/Steam where SteamCMD installs, the Flatpak roots and the Snap roots).
// Each string once; existing or not.
QStringList SteamRootCandidates(const QString& home);

// The candidates that are folders now, each folder once by identity, in candidate order.
QStringList ListSteamRoots(const QString& home);

// `folder`'s child named `name`: the exact name when it exists, else the first entry (by name)
// whose name equals it ignoring case; empty when there is none.
QString ChildIgnoringCase(const QString& folder, const QString& name);

// A library's "steamapps" folder, also when spelled "SteamApps"; empty when it has none.
QString SteamAppsFolder(const QString& library);

// Reads a whole regular file of at most `max_bytes` (links followed, a loop fails); false for a
// missing or larger file, a FIFO, a device or a read error. Never blocks on a FIFO.
bool ReadSmallFile(const QString& path, qint64 max_bytes, QByteArray* bytes);

// Folders seen so far, by device and inode.
class FolderIdentities {
 public:
  // True when `path` is a folder (or file) not seen before; false when seen, or when its identity
  // cannot be read (missing, a link loop, no permission).
  bool Insert(const QString& path);

 private:
  std::set<std::pair<quint64, quint64>> seen_;
};

}  // namespace quillet
