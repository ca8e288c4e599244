// Identity of file-system objects (device and inode on Linux), used to tell when two paths name
// the same folder or file. Any thread.
#pragma once

#include <QString>

namespace quillet {

struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Reads the identity of the object at `path` (links followed). On failure returns false and, when
// `error` is given, sets it to a short reason.
bool QueryFileIdentity(const QString& path, FileIdentity* identity, QString* error = nullptr);

}  // namespace quillet
