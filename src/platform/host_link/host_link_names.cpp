/*
 * Builds the host's object names from a prefix and process ids, and turns any such name into a
 * POSIX object name.
 */
#include "platform/host_link/host_link_names.h"

namespace quillet {

QString HostMappingName(const QString& prefix, qint64 host_pid) {
  return prefix + QStringLiteral(".{F42AAE0B-34A0-4DA3-8B7D-6F70FCA429D3}_") +
         QString::number(host_pid);
}

QString HostEventName(qint64 tool_pid) {
  return QStringLiteral("share_update_notify_%1").arg(tool_pid);
}

QByteArray PosixObjectName(const QString& name) {
  QByteArray bytes = name.toUtf8();
  bytes.replace('/', '_');
  bytes.replace('\0', '_');
  // NUL also becomes "_" because the name is used as a C string; "a/b" gives "/a_b".
  return '/' + bytes;
}

}  // namespace quillet
