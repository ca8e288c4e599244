// The local settings file (where the form's current values are kept between runs) and the filling
// of the window's option list at start: the local file first, then the skin's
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

// The file in the user's temporary folder; the bare name when that folder is unknown or its path
// holds an apostrophe. Computed anew at each call.
QString LocalSettingsPath();
// The same rule for a given folder.
QString LocalSettingsPathIn(const QString& folder, const QString& file_name);

// Fills `list` from the local file at `local_path`; when that gives no usable option list, from
// the skin file "PalWorldSettings.ini" (its "OptionSettings" value when it is in INI form, else
// its whole text). Returns true when either source gave an option list.
bool FillWorldOptionList(WorldOptionList* list, const QString& local_path);

}  // namespace quillet
