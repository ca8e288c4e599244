// Opening a log file for appending only when it is ours: never through a link at its name, never
// a FIFO or device, and only a plain file with no second name (on Linux also: of this user; a new
// log is owner-only, 0600, as it holds the user's paths, save names and the server's texts; on
// Windows the log's folder gives the rights). In a shared folder another user's link or file is
// thus never written to, also not by a run as root. The logging's own thread-safe callers only.
#pragma once

#include <QFile>
#include <QString>

namespace quillet {

// Opens `path` into `file` (write, append); false, with `file` closed, when it is not ours or
// cannot be opened.
bool OpenOwnLogFile(QFile& file, const QString& path);

}  // namespace quillet
