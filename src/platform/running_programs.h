// Which of some named programs run on this machine now, found in the process table (/proc): a
// process matches a name when the last component of its first argument is that name (ignoring
// case, "/" or "\" separators, so that a Windows program under Proton matches too), or when its
// short command name is the name's first 15 characters (the kernel's limit). The process table's
// root can be given, so that tests pass a folder tree of their own. Reads a few small files per
// process on the calling thread; entries that vanish or cannot be read are passed over.
#pragma once

#include <QString>
#include <QStringList>

namespace quillet {

// The names of `names` that some process matches, each once, in the order of `names`.
QStringList FindRunningPrograms(const QStringList& names,
                                const QString& proc_root = QStringLiteral("/proc"));

}  // namespace quillet
