// Names of the host's two objects: the shared-memory record, keyed by the host's (our parent's)
// process id, and the update event, keyed by the tool's own process id. On Linux they are a POSIX
// shared-memory object and a named POSIX semaphore; a POSIX name is "/" followed by the host's name
// with every "/" turned into "_" (braces and dots are kept, Linux accepts them). Any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

// "<prefix>.{F42AAE0B-34A0-4DA3-8B7D-6F70FCA429D3}_<host pid>"
QString HostMappingName(const QString& prefix, qint64 host_pid);
// "share_update_notify_<tool pid>"
QString HostEventName(qint64 tool_pid);
// The POSIX object name for one of the names above.
QByteArray PosixObjectName(const QString& name);

}  // namespace quillet
