// Read-only access to one regular file, for packing files that other programs may be changing:
// opening never blocks (a FIFO put in a file's place is refused, not waited on), never follows a
// link at the last path component, and reports the file's metadata as read from the open handle.
// Used on one thread at a time.
#pragma once

#include <QString>

#include "platform/file_identity.h"

namespace quillet {

struct RegularFileInfo {
  qint64 size = 0;
  // Seconds since 1970-01-01 UTC. `created` is the birth time where the file system keeps one,
  // otherwise the last-write time.
  qint64 modified = 0;
  qint64 accessed = 0;
  qint64 created = 0;
  bool owner_writable = true;
  bool owned_by_user = false;    // the file's owner is this process's user
  bool others_can_write = true;  // the group or anyone else may write it
  FileIdentity identity;
};

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // False when the path cannot be opened for reading or does not name a regular file.
  bool Open(const QString& path);
  // Bytes read into `buffer` (fewer than `size` only at the end of the file), 0 at the end, -1 on
  // a read failure.
  qint64 Read(char* buffer, qint64 size);
  void Close();

  const RegularFileInfo& info() const { return info_; }
  const QString& error_string() const { return error_; }

 private:
  qintptr fd_ = -1;  // a file descriptor on Linux, a HANDLE on Windows
  RegularFileInfo info_;
  QString error_;
};

// Metadata of the object at `path` without opening it (links followed); false when it is missing.
bool QueryRegularFileInfo(const QString& path, RegularFileInfo* info);

}  // namespace quillet
