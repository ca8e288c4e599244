// The search for dedicated-server world saves on the local disk: every Steam installation of the
// user with its own libraries, server installs known by their app id or folder name, the co-op and
// single-player worlds in the game client's Proton prefix of every library (on Windows in the
// game's own folder, %LOCALAPPDATA%\Pal\Saved\SaveGames), installs
// made with SteamCMD's force_install_dir (a folder with its own steamapps/appmanifest_2394010.acf)
// directly in the home folder, and the user's own search folders. It also says where it looked,
// so that a user whose save is not found learns which places were searched. Every folder is
// listed at a fixed depth (links are followed but never walked further), so loops, unreadable
// folders and missing files end the look there. Runs on the calling thread; nothing is cached.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet {

// App id of the dedicated server's Steam manifest.
inline constexpr int kPalServerAppId = 2394010;
// App id of the game client; its Proton prefix keeps the co-op and single-player worlds.
inline constexpr int kPalworldAppId = 1623730;
// Under a library's steamapps/compatdata/<app id>/: the game's save folder, one sub-folder per
// SteamID64 of a player of this machine, one world folder in each.
inline constexpr char kProtonSaveGamesSuffix[] =
    "pfx/drive_c/users/steamuser/AppData/Local/Pal/Saved/SaveGames";

struct SearchedPlace {
  QString path;  // a folder, or a pattern such as "/home/u/*/steamapps/appmanifest_2394010.acf"
  bool present = false;  // false: nothing is there
};

struct SaveSearch {
  QStringList installs;           // server installs, each once by identity, in the order found
  QStringList saves;              // valid world folders, each once by identity, in the order found
  QList<SearchedPlace> searched;  // every place looked at, each once

  // The world an upload takes without asking: the only one found. Empty when none was found or
  // several were (the owner chooses then).
  QString only_save() const { return saves.size() == 1 ? saves.front() : QString(); }
};

// The user's own search folders: the configuration's list, then the folder last chosen in the
// window's folder dialog.
QStringList UserSaveSearchFolders();

// Searches the Steam installations under `home` and then `user_folders`. A user folder may be a
// world folder, a save root, a server install, a folder holding server installs, or a Steam
// library.
SaveSearch SearchLocalSaves(const QString& home, const QStringList& user_folders);

}  // namespace quillet
