// Reading the OptionSettings of a game settings file (PalWorldSettings.ini) into an option list,
// and writing an option list as such a file that a self-hosted server accepts: the section header
// "[/Script/Pal.PalGameWorldSettings]" and one "OptionSettings=(...)" line. Used by the window's
// import and export and by quillet-cli's "config import". Any thread.
#pragma once

#include "settings/world_option_list.h"

#include <QString>

namespace quillet {

struct SettingsFileRead {
  bool ok = false;
  QString error;  // why the file was refused (unreadable, no OptionSettings, no pairs)
  WorldOptionList list;
};

// The pairs of the file's OptionSettings, in their order, values exactly as written.
SettingsFileRead ReadSettingsFile(const QString& path);

// Writes `list` as a settings file at `path`, replacing it only when complete (owner-only when
// new). False with `error` when it cannot be written.
bool WriteSettingsFile(const WorldOptionList& list, const QString& path, QString* error);

}  // namespace quillet
