// Linux: open(2) with O_NOFOLLOW and O_NONBLOCK, then fstat on the descriptor.
#include "base/own_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

bool OpenOwnLogFile(QFile& file, const QString& path) {
  if (path.isEmpty()) return false;
  // O_NOFOLLOW fails the open when the name itself is a symbolic link, O_NONBLOCK keeps a FIFO
  // from blocking the open, and 0600 applies only when the file is created.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat meta {};
  const bool ours = ::fstat(fd, &meta) == 0 && S_ISREG(meta.st_mode) &&
                    meta.st_uid == ::geteuid() && meta.st_nlink == 1;
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking mode is restored before QFile takes the descriptor.
  if (!ours || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

}  // namespace quillet
