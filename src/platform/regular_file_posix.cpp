// Linux implementation of RegularFile over open(2)/read(2) and statx(2).
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillet {
namespace {

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Copies the statx result into RegularFileInfo, keeping only whole seconds of each time.
void FillInfo(const struct statx& meta, RegularFileInfo* info) {
  info->size = static_cast<qint64>(meta.stx_size);
  info->modified = meta.stx_mtime.tv_sec;
  info->accessed = meta.stx_atime.tv_sec;
  // When the file system returns no birth time (STATX_BTIME absent from stx_mask), the last-write
  // time stands in for `created`.
  info->created = (meta.stx_mask & STATX_BTIME) ? meta.stx_btime.tv_sec : meta.stx_mtime.tv_sec;
  info->owner_writable = (meta.stx_mode & S_IWUSR) != 0;
  info->owned_by_user = meta.stx_uid == ::geteuid();
  info->others_can_write = (meta.stx_mode & (S_IWGRP | S_IWOTH)) != 0;
  // The major number goes in the high 32 bits and the minor in the low 32, so device 8:1 becomes
  // 0x0000000800000001.
  info->identity.device = (static_cast<quint64>(meta.stx_dev_major) << 32) | meta.stx_dev_minor;
  info->identity.inode = meta.stx_ino;
}

// STATX_BTIME is requested but may not be returned; FillInfo checks stx_mask before using it.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_MTIME |
                                STATX_ATIME | STATX_INO | STATX_BTIME;

}  // namespace

RegularFile::~RegularFile() { Close(); }

bool RegularFile::Open(const QString& path) {
  // Any earlier descriptor is closed first, so one object can be reopened on another path.
  Close();
  const QByteArray native = path.toLocal8Bit();
  // O_NOFOLLOW makes a link at the last component fail, O_NONBLOCK keeps a FIFO from blocking the
  // open, and O_CLOEXEC keeps the descriptor out of child processes.
  fd_ = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = ErrnoText(errno);
    return false;
  }
  struct statx meta {};
  // statx on the open descriptor (an empty path with AT_EMPTY_PATH) describes the very file
  // opened, not whatever the path names by now.
  if (::statx(fd_, "", AT_EMPTY_PATH, kStatxMask, &meta) != 0) {
    error_ = ErrnoText(errno);
    Close();
    return false;
  }
  // A FIFO, device or folder that did open is refused here, and its descriptor is closed.
  if (!S_ISREG(meta.stx_mode)) {
    error_ = QStringLiteral("not a regular file");
    Close();
    return false;
  }
  FillInfo(meta, &info_);
  return true;
}

qint64 RegularFile::Read(char* buffer, qint64 size) {
  if (fd_ < 0) {
    error_ = QStringLiteral("file not open");
    return -1;
  }
  qint64 total = 0;
  // Loops until `size` bytes are read or the end of the file is reached, so the caller never sees
  // a short read from read(2); EINTR retries.
  while (total < size) {
    const ssize_t got = ::read(fd_, buffer + total, static_cast<size_t>(size - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      error_ = ErrnoText(errno);
      return -1;
    }
    // read(2) returning 0 is the end of the file; the bytes gathered so far are returned.
    if (got == 0) break;
    total += got;
  }
  return total;
}

void RegularFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Unlike Open, this statx by path follows links (no AT_SYMLINK_NOFOLLOW) and reports on whatever
// type is there, regular file or not.
bool QueryRegularFileInfo(const QString& path, RegularFileInfo* info) {
  struct statx meta {};
  const QByteArray native = path.toLocal8Bit();
  if (::statx(AT_FDCWD, native.constData(), 0, kStatxMask, &meta) != 0) return false;
  FillInfo(meta, info);
  return true;
}

}  // namespace quillet
