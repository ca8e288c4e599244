// A file's size, last-write time (to the nanosecond) and identity, read without opening it: taken
// before a file is read and again after, they tell whether another program changed the file
// meanwhile (appended to it, rewrote it in place, or put another file under its name). Any thread.
#pragma once

#include <QString>

#include "platform/file_identity.h"

namespace quillet {

struct FileStamp {
  qint64 size = 0;
  qint64 modified_seconds = 0;
  qint64 modified_nanoseconds = 0;
  qint64 changed_seconds = 0;  // status change: also moves on a rewrite that keeps the mtime
  qint64 changed_nanoseconds = 0;
  FileIdentity identity;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the object at `path`, a link at the last component not followed; false when
// nothing is there.
bool ReadFileStamp(const QString& path, FileStamp* stamp);

}  // namespace quillet
