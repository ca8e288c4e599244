// File stamps from lstat.
#include "platform/file_stamp.h"

#include <QFile>

#include <sys/stat.h>

namespace quillet {

bool ReadFileStamp(const QString& path, FileStamp* stamp) {
  struct stat meta {};
  // lstat: for a link at the path, the stamp is the link's own, not its target's.
  if (::lstat(QFile::encodeName(path).constData(), &meta) != 0) return false;
  stamp->size = static_cast<qint64>(meta.st_size);
  stamp->modified_seconds = static_cast<qint64>(meta.st_mtim.tv_sec);
  stamp->modified_nanoseconds = static_cast<qint64>(meta.st_mtim.tv_nsec);
  // The status-change time moves on any write or metadata change, even when the modification time
  // is set back.
  stamp->changed_seconds = static_cast<qint64>(meta.st_ctim.tv_sec);
  stamp->changed_nanoseconds = static_cast<qint64>(meta.st_ctim.tv_nsec);
  stamp->identity.device = static_cast<quint64>(meta.st_dev);
  stamp->identity.inode = static_cast<quint64>(meta.st_ino);
  return true;
}

}  // namespace quillet
