// Which of some named programs run on this machine now. On Linux from the process table (/proc): a
// process matches a name when the last component of its first argument is that name (ignoring
// case, "/" or "\" separators, so that a Windows program under Proton matches too), or when its
// short command name is the name's first 15 characters (the kernel's limit); the process table's
// root can be given, so that tests pass a folder tree of their own. On Windows from a process
// snapshot (CreateToolhelp32Snapshot): a process matches when its executable's file name is the
// name, ignoring case; the root is not used there. Runs on the calling thread; processes that
// vanish or cannot be read are passed over.
#pragma once

#include <QString>
#include <QStringList>

namespace quillet {

// The names of `names` that some process matches, each once, in the order of `names`.
QStringList FindRunningPrograms(const QStringList& names,
                                const QString& proc_root = QStringLiteral("/proc"));

// The game client's and the local dedicated server's programs as this system runs them: on Linux
// the client's Windows program under Proton and the Linux server; on Windows the client and its
// launcher, and the server's console program, its window program and its launcher.
QStringList GameClientPrograms();
QStringList LocalServerPrograms();

}  // namespace quillet
