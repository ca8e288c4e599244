// The program's log: every Qt message record (qInfo, qWarning, qCritical, qFatal) is appended to
// one file with its severity, source file and line. The file is kept near its size cap by rotating
// one old copy ("<name>.1"). A log the program creates is owner-only (0600). Safe from every
// thread.
#pragma once

#include <QString>

namespace quillet {

inline constexpr qint64 kDefaultLogCap = 0x100000;  // 1 MiB

// Each program keeps its own log, so that neither rotates the other's away.
inline constexpr char kWindowLogFileName[] = "uitool.log";
inline constexpr char kCliLogFileName[] = "quillet-cli.log";

// Starts writing records to `file_path`, appending. When that file cannot be opened for writing,
// or is not ours (a link at its name, not a regular file, another user's file, a file with a
// second name), the same file name in `fallback_dir` is used instead, under the same rule. Returns
// the path in use, or an empty text when neither could be opened (records then go to standard
// error).
QString InitLogging(const QString& file_path, const QString& fallback_dir,
                    qint64 max_size = kDefaultLogCap);
// Restores Qt's default handler and closes the file.
void ShutdownLogging();
QString LogFilePath();

// Severity names as written in the log: 0 INFO, 1 WARNING, 2 ERROR, 3 FATAL.
const char* SeverityName(int severity);

}  // namespace quillet
