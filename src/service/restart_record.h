// The time of the last restart made by any of our programs (the window, quillet-cli, a scheduled
// or watched restart), kept in one small owner-only file in the user's state folder, so that the
// restart cool-down holds across programs. Any thread; each read and write is one whole file, a
// write replaces the file only when complete.
#pragma once

#include <QString>

#include <optional>

namespace quillet {

// "last-restart" in the user's state folder ($XDG_STATE_HOME/quillet).
QString DefaultRestartRecordPath();

// The recorded time (seconds since 1970-01-01 UTC); nothing when the file is missing or does not
// hold one number.
std::optional<qint64> ReadRestartRecord(const QString& path);

// Records `time`: the folder is made private (0700) when needed, the file is 0600 and written
// through a temporary file beside it. False with `error` when it cannot be written; the old
// record then stays as it was.
bool WriteRestartRecord(const QString& path, qint64 time, QString* error);

}  // namespace quillet
