// Where the program's files live: its own folder, the cache folder of the resource loader, the
// user's state folder (log fallback) and the folder for run-time locks. On Linux these follow the
// XDG folders; on Windows they are under %LOCALAPPDATA%\quillet, which only the user can enter.
// Computed once; any thread.
#pragma once

#include <QString>

namespace quillet {

// The running executable's full path; empty when it cannot be read.
QString ExecutablePath();
// The running executable's folder, without a trailing separator; empty when it cannot be read.
QString ModuleDirectory();
// The executable's own file name ("quillet" unless renamed).
QString ModuleFileName();
// The per-user "LocalLow" folder, created when missing: on Windows its own, beside %LOCALAPPDATA%
// (AppData\LocalLow); on Linux a "LocalLow" folder in the user's cache folder.
QString LocalLowDirectory();
// The user's state folder for this program ($XDG_STATE_HOME/quillet or ~/.local/state/quillet on
// Linux, %LOCALAPPDATA%\quillet on Windows).
QString StateDirectory();
// The folder for the single-instance lock and wake socket, one that only this user can enter:
// $XDG_RUNTIME_DIR when it is such a folder, else "run" in the state folder (made private). Never
// the shared temp folder, where another user could plant the lock or socket. Empty when neither
// can be had.
QString RuntimeDirectory();

// Makes `path` a folder of ours that only the user can enter: created 0700 when missing (its
// parents as needed), then checked to be a real folder (not a link), owned by this user, and
// owner-only (a folder of ours with wider rights is narrowed). On Windows it must be a real folder
// (not a link or junction), and it gets a protected access list that grants the user alone (made
// so when missing, narrowed when it exists). False with `error` otherwise.
bool EnsurePrivateFolder(const QString& path, QString* error = nullptr);
// A private folder "quillet" for passing files (the upload archive) in the user's cache folder:
// $XDG_CACHE_HOME/quillet when that is an absolute path, else ~/.cache/quillet (on Windows
// %LOCALAPPDATA%\quillet\work); on disk, never the RAM-backed runtime folder nor the shared temp
// folder. Empty (with `error`) when the folder cannot be made private.
QString PrivateWorkFolder(QString* error = nullptr);
// Where that folder is, without making it.
QString PrivateWorkFolderPath();

// The game's own folder of saved worlds on this system, one sub-folder per SteamID64 of a player
// of this machine: %LOCALAPPDATA%\Pal\Saved\SaveGames on Windows. Empty on Linux, where the game
// runs under Proton and keeps it in its prefix in each Steam library.
QString GameSaveGamesFolder();

// Makes sure "icudtl.dat" stands beside the executable: copies it from the folder above when it is
// only there. Failures go to standard error; start-up goes on in every case.
void EnsureIcuDataFile(const QString& module_directory);

}  // namespace quillet
