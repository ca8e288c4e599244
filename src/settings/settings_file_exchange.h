// Reading the OptionSettings of a game settings file (PalWorldSettings.ini) into an option list,
// and writing an option list as such a file that a self-hosted server accepts: the section header
// "[/Script/Pal.PalGameWorldSettings]" and one "OptionSettings=(...)" line. Used by the window's
// import and export and by quillet-cli's "config import". Any thread.
#pragma once

#include "settings/world_option_list.h"

#include <QByteArray>
#include <QString>

namespace quillet {

struct SettingsFileRead {
  bool ok = false;
  QString error;  // why the file was refused (unreadable, no OptionSettings, unbalanced, no pairs)
  WorldOptionList list;  // the pairs taken
  // What was not taken, each with the file line it is on: pieces without a pair, names that are
  // not setting names, and later repeats of a name (the first pair of a name counts).
  struct Unread {
    int line = 0;
    QString text;  // the piece as written up to its first "=" (no value), shortened when long
    QString reason;
  };
  QList<Unread> unread;
  int first_line = 0;  // the lines OptionSettings spanned; more than one when it was joined
  int last_line = 0;
  bool joined() const { return last_line > first_line; }
};

// The pairs of the file's OptionSettings, in their order, values exactly as written; a value
// wrapped over several lines is joined (FindOptionSettingsText).
// Refused for a missing or non-regular file, one over 1 MiB, one without an OptionSettings key in
// the section, one whose parentheses or quotes do not balance, or one whose OptionSettings hold no
// pair.
SettingsFileRead ReadSettingsFile(const QString& path);

// The whole file WriteSettingsFile writes: the section line and the OptionSettings line, each
// ended by CR LF.
QByteArray SettingsFileText(const WorldOptionList& list);

// Writes `list` as a settings file at `path`, replacing it only when complete (owner-only when
// new). False with `error` when it cannot be written.
bool WriteSettingsFile(const WorldOptionList& list, const QString& path, QString* error);

}  // namespace quillet
