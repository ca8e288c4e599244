// Linux implementation of the file identity query over stat(2).
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillet {

bool QueryFileIdentity(const QString& path, FileIdentity* identity, QString* error) {
  struct stat info {};
  const QByteArray native = path.toLocal8Bit();
  // An empty path is reported as ENOENT without calling stat; stat follows links, so a link gives
  // its target's identity.
  if (path.isEmpty() || ::stat(native.constData(), &info) != 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(path.isEmpty() ? ENOENT : errno));
    return false;
  }
  identity->device = static_cast<quint64>(info.st_dev);
  identity->inode = static_cast<quint64>(info.st_ino);
  return true;
}

}  // namespace quillet
