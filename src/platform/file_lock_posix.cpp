/*
 * Takes the lock with flock on a descriptor opened read-write, created owner-only when missing,
 * and keeps that descriptor in the FileLock; closing it in the destructor frees the lock. A busy
 * lock yields the holder's note read from the file; a taken one writes this process's note over
 * the file's contents.
 */
#include "platform/file_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {
namespace {

constexpr qsizetype kMaxNoteBytes = 256;

QByteArray ReadNote(int fd) {
  char buffer[kMaxNoteBytes];
  // pread at offset 0 leaves the file position alone.
  const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  return got > 0 ? QByteArray(buffer, static_cast<qsizetype>(got)).trimmed() : QByteArray();
}

}  // namespace

FileLock::Attempt FileLock::TryTake(const QString& path, const QByteArray& note,
                                    std::unique_ptr<FileLock>* lock, QByteArray* holder_note,
                                    QString* error) {
  const QByteArray native = QFile::encodeName(path);
  const int fd =
      ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    *error = QStringLiteral("%1 cannot be opened: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return Attempt::kError;
  }
  struct stat info {};
  // Checked on the opened descriptor, so the test applies to the very file that will be locked.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
    ::close(fd);
    *error = QStringLiteral("%1 is not a file of this user").arg(path);
    return Attempt::kError;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    // EWOULDBLOCK with LOCK_NB means another descriptor holds the lock.
    if (code == EWOULDBLOCK) {
      if (holder_note) *holder_note = ReadNote(fd);
      ::close(fd);
      return Attempt::kBusy;
    }
    ::close(fd);
    *error = QStringLiteral("%1 cannot be locked: %2")
                 .arg(path, QString::fromLocal8Bit(std::strerror(code)));
    return Attempt::kError;
  }
  // Cut to 256 bytes, the most ReadNote reads back.
  const QByteArray text = note.left(kMaxNoteBytes);
  // The note only names the holder to others; the lock holds without it.
  const bool noted =
      ::ftruncate(fd, 0) == 0 &&
      ::pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0) == text.size();
  (void)noted;
  lock->reset(new FileLock(fd));
  return Attempt::kTaken;
}

FileLock::~FileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace quillet
