// The local settings file (where the form's current values are kept between runs) and the filling
// of the window's option list at start: the local file first, then, before the first save in the
// user's state folder, the file an earlier version kept in the temporary folder, then the skin's
// "PalWorldSettings.ini". Any thread.
#pragma once

#include <QString>

namespace quillet {

class WorldOptionList;

inline constexpr char kDefaultLocalSettingsFileName[] = "VardoPalServerConfig.ini";
inline constexpr char kFallbackSettingsFileName[] = "PalWorldSettings.ini";

// The file name follows the product edition; the window sets it once at start (before other
// threads use it). Defaults to "VardoPalServerConfig.ini".
void SetLocalSettingsFileName(const QString& name);
QString LocalSettingsFileName();

// The file in the user's state folder ($XDG_STATE_HOME/quillet, else ~/.local/state/quillet). It
// holds the server's passwords, so it is written owner-only (0600, the folder 0700) and never in
// the shared temporary folder. Computed anew at each call.
QString LocalSettingsPath();
// The same rule for a given folder: the bare name when the folder is unknown.
QString LocalSettingsPathIn(const QString& folder, const QString& file_name);
// Where earlier versions kept the file: the temporary folder. Only ever read, never written.
QString OldLocalSettingsPath();

// Fills `list` from the local file at `local_path`. When there is no file there yet and
// `old_path` is given, from the file at `old_path`, but only when it is a regular file (not a
// link) of this user that no one else may write. When neither gives a usable option list, from
// the skin file "PalWorldSettings.ini" (its "OptionSettings" value when it is in INI form, else
// its whole text). Returns true when a source gave an option list.
bool FillWorldOptionList(WorldOptionList* list, const QString& local_path, const QString& old_path);
// As above; the old place is consulted when `local_path` is LocalSettingsPath().
bool FillWorldOptionList(WorldOptionList* list, const QString& local_path);

}  // namespace quillet
