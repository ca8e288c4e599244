// The archive's output: the check of what stands at the path, the unnamed file in its folder
// (named "<name>.XXXXXX" once complete), and the rename that replaces only what was checked
// (renameat2 with RENAME_NOREPLACE or RENAME_EXCHANGE; link and check-then-rename where the file
// system has neither).
#include "saves/archive_output.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_sync.h"

namespace quillet {
namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a non-regular file at `path` is refused.
QString KindReason(const QString& path, mode_t mode) {
  if (S_ISLNK(mode))
    return QStringLiteral("%1 is a symbolic link; the archive is not written through links")
        .arg(path);
  if (S_ISDIR(mode)) return QStringLiteral("%1 is a folder").arg(path);
  if (S_ISFIFO(mode)) return QStringLiteral("%1 is a FIFO (named pipe)").arg(path);
  if (S_ISSOCK(mode)) return QStringLiteral("%1 is a socket").arg(path);
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("%1 is a device").arg(path);
  return QStringLiteral("%1 is not a regular file").arg(path);
}

// What stands at `native` now, without following a link at its last part; false (errno set) when
// it cannot be looked at.
bool LookAt(const QByteArray& native, struct stat* meta) {
  // O_PATH opens the entry itself: a link is not followed, a FIFO is not waited on, a device is
  // not opened.
  const int fd = ::open(native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const int result = ::fstat(fd, meta);
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return result == 0;
}

// True when `native` is still what `checked` saw: absent, or the same regular file.
bool StillAsChecked(const QByteArray& native, const ArchiveOutputCheck& checked) {
  struct stat meta {};
  if (!LookAt(native, &meta)) return errno == ENOENT && !checked.exists;
  return checked.exists && S_ISREG(meta.st_mode) &&
         static_cast<quint64>(meta.st_dev) == checked.device &&
         static_cast<quint64>(meta.st_ino) == checked.inode;
}

}  // namespace

ArchiveOutputCheck CheckArchiveOutput(const QString& path) {
  ArchiveOutputCheck check;
  if (path.isEmpty()) {
    check.reason = QStringLiteral("no output path was given");
    return check;
  }
  struct stat meta {};
  if (LookAt(QFile::encodeName(path), &meta)) {
    check.exists = true;
    if (!S_ISREG(meta.st_mode)) {
      check.reason = KindReason(path, meta.st_mode);
      return check;
    }
    check.device = static_cast<quint64>(meta.st_dev);
    check.inode = static_cast<quint64>(meta.st_ino);
    check.ok = true;
    return check;
  }
  const int error = errno;
  if (error == ENOTDIR) {
    check.reason = QStringLiteral("a part of %1 is not a folder").arg(path);
    return check;
  }
  if (error != ENOENT) {
    check.reason = QStringLiteral("%1 cannot be looked at: %2").arg(path, SystemError(error));
    return check;
  }
  const QString folder = QFileInfo(path).absolutePath();
  struct stat folder_meta {};
  if (::stat(QFile::encodeName(folder).constData(), &folder_meta) != 0) {
    const int folder_error = errno;
    check.reason = folder_error == ENOENT
                       ? QStringLiteral("the folder %1 does not exist").arg(folder)
                       : QStringLiteral("the folder %1 cannot be looked at: %2")
                             .arg(folder, SystemError(folder_error));
    return check;
  }
  if (!S_ISDIR(folder_meta.st_mode)) {
    check.reason = QStringLiteral("%1 is not a folder").arg(folder);
    return check;
  }
  check.ok = true;
  return check;
}

ArchiveOutputFile::ArchiveOutputFile(const QString& path) : path_(path) {}

ArchiveOutputFile::~ArchiveOutputFile() { Cancel(); }

bool ArchiveOutputFile::Fail(const QString& reason) {
  if (error_.isEmpty()) error_ = reason;
  return false;
}

bool ArchiveOutputFile::Open() {
  checked_ = CheckArchiveOutput(path_);
  if (!checked_.ok) return Fail(checked_.reason);
  // Unnamed until it is complete (O_TMPFILE): a run killed while writing leaves nothing behind.
  const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
  fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ >= 0) return true;
  // A file system without unnamed files: a named one, created exclusively (never through a
  // link) with mode 0600.
  QByteArray pattern = QFile::encodeName(path_) + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    return Fail(QStringLiteral("the archive cannot be created beside %1: %2")
                    .arg(path_, SystemError(errno)));
  }
  temporary_path_ = QFile::decodeName(pattern);
  return true;
}

bool ArchiveOutputFile::Write(const char* data, qint64 size) {
  if (fd_ < 0) return Fail(QStringLiteral("the archive is not open"));
  qint64 written = 0;
  while (written < size) {
    const ssize_t result = ::write(fd_, data + written, static_cast<size_t>(size - written));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      return Fail(QStringLiteral("writing the archive failed: %1")
                      .arg(result < 0 ? SystemError(errno) : QStringLiteral("nothing written")));
    }
    written += result;
  }
  return true;
}

bool ArchiveOutputFile::Seek(qint64 offset) {
  if (fd_ < 0) return Fail(QStringLiteral("the archive is not open"));
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return Fail(QStringLiteral("seeking in the archive failed: %1").arg(SystemError(errno)));
  return true;
}

bool ArchiveOutputFile::CloseTemporary() {
  const int fd = fd_;
  fd_ = -1;
  // The flush guards the file it replaces: after a power loss the output holds the old archive
  // or the new one, never a part of the new. A new output replaces nothing; it is left to the
  // system's write-back, as zip and tar leave theirs, since the flush of a large archive can take
  // as long as its packing and a loss could only take the archive itself, which can be made again.
  if (checked_.exists && ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(QStringLiteral("finishing the archive failed: %1").arg(SystemError(error)));
  }
  // The complete, unnamed archive gets its temporary name "<name>.XXXXXX" beside the output.
  for (int attempt = 0; temporary_path_.isEmpty() && attempt < 100; ++attempt) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = QFile::encodeName(path_) + '.';
    for (int i = 0; i < 6; ++i)
      name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters) - 1)];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_path_ = QFile::decodeName(name);
    } else if (errno != EEXIST) {
      const int error = errno;
      ::close(fd);
      return Fail(QStringLiteral("the archive cannot be named beside %1: %2")
                      .arg(path_, SystemError(error)));
    }
  }
  if (temporary_path_.isEmpty()) {
    ::close(fd);
    return Fail(QStringLiteral("the archive cannot be named beside %1").arg(path_));
  }
  if (::close(fd) != 0)
    return Fail(QStringLiteral("finishing the archive failed: %1").arg(SystemError(errno)));
  return true;
}

bool ArchiveOutputFile::Commit() {
  if (!error_.isEmpty() || fd_ < 0) return Fail(QStringLiteral("the archive is not open"));
  if (!CloseTemporary()) return false;
  const QByteArray from = QFile::encodeName(temporary_path_);
  const QByteArray to = QFile::encodeName(path_);
  const QString changed =
      QStringLiteral("%1 was changed while the archive was written; it was left as it is")
          .arg(path_);
  if (!checked_.exists) {
    // Only into a still absent path: whatever appeared there meanwhile stays untouched.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
      const int error = errno;
      if (error == EEXIST) return Fail(changed);
      if (error != EINVAL && error != ENOSYS) {
        return Fail(QStringLiteral("the archive cannot be renamed to %1: %2")
                        .arg(path_, SystemError(error)));
      }
      // No RENAME_NOREPLACE here: a hard link is made only where no name stands either.
      if (::link(from.constData(), to.constData()) != 0) {
        const int link_error = errno;
        return Fail(link_error == EEXIST ? changed
                                         : QStringLiteral("the archive cannot be renamed to %1: %2")
                                               .arg(path_, SystemError(link_error)));
      }
      ::unlink(from.constData());
    }
  } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) ==
             0) {
    // The two names swapped at once; what now stands under the temporary name is what stood at
    // the output path. Only when that is the file checked is it removed; otherwise swap back.
    if (!StillAsChecked(from, checked_)) {
      ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
      return Fail(changed);
    }
    ::unlink(from.constData());
  } else {
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
      return Fail(
          QStringLiteral("the archive cannot be renamed to %1: %2").arg(path_, SystemError(error)));
    }
    if (!StillAsChecked(to, checked_)) return Fail(changed);
    if (::rename(from.constData(), to.constData()) != 0) {
      return Fail(
          QStringLiteral("the archive cannot be renamed to %1: %2").arg(path_, SystemError(errno)));
    }
  }
  temporary_path_.clear();
  if (checked_.exists) SyncFolder(QFileInfo(path_).absolutePath());
  return true;
}

void ArchiveOutputFile::Cancel() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_path_.isEmpty()) {
    ::unlink(QFile::encodeName(temporary_path_).constData());
    temporary_path_.clear();
  }
}

}  // namespace quillet
