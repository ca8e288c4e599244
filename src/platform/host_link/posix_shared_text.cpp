#include "platform/host_link/posix_shared_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace quillet {

namespace {
QString ErrnoText(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

// Owner check on an open object: another local user could create an object of the host's name
// first and feed the tool a record or updates of their own.
bool OwnedByThisUser(int fd, QString* error) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    *error = ErrnoText("fstat");
    return false;
  }
  if (info.st_uid != geteuid()) {
    *error = QStringLiteral("the object belongs to another user");
    return false;
  }
  return true;
}

}  // namespace

bool ReadSharedText(const QByteArray& posix_name, QByteArray* text, QString* error) {
  const int fd = shm_open(posix_name.constData(), O_RDONLY, 0);
  if (fd < 0) {
    *error = ErrnoText("shm_open");
    return false;
  }
  if (!OwnedByThisUser(fd, error)) {
    close(fd);
    return false;
  }
  // Read, not mapped: the host may shrink the object at any time, and a mapping sized before that
  // would fault on the pages that are gone.
  QByteArray bytes(kMaxSharedTextBytes, Qt::Uninitialized);
  qsizetype length = 0;
  while (length < bytes.size()) {
    const ssize_t got = pread(fd, bytes.data() + length, static_cast<size_t>(bytes.size() - length),
                              static_cast<off_t>(length));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = ErrnoText("read");
      close(fd);
      return false;
    }
    if (got == 0) break;
    // The host writes a NUL-terminated text; a missing NUL stops at the object's end.
    const void* nul = memchr(bytes.constData() + length, '\0', static_cast<size_t>(got));
    if (nul) {
      length = static_cast<const char*>(nul) - bytes.constData();
      break;
    }
    length += got;
  }
  close(fd);
  bytes.truncate(length);
  *text = bytes;
  return true;
}

NamedSemaphore::~NamedSemaphore() { Close(); }

bool NamedSemaphore::Open(const QByteArray& posix_name, QString* error) {
  Close();
  // A named semaphore is the file "sem.<name>" in the shared-memory folder; it must be ours. Once
  // it is, no other user can swap it (that folder is sticky), so the check holds for sem_open.
  const QByteArray file = QByteArrayLiteral("/dev/shm/sem.") + posix_name.mid(1);
  const int fd = open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText("open");
    return false;
  }
  const bool ours = OwnedByThisUser(fd, error);
  close(fd);
  if (!ours) return false;
  handle_ = sem_open(posix_name.constData(), 0);
  if (handle_ == SEM_FAILED) {
    *error = ErrnoText("sem_open");
    return false;
  }
  return true;
}

NamedSemaphore::WaitResult NamedSemaphore::Wait(int timeout_ms) {
  if (handle_ == SEM_FAILED) return WaitResult::kFailed;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (true) {
    if (sem_clockwait(handle_, CLOCK_MONOTONIC, &deadline) == 0) return WaitResult::kSignalled;
    if (errno == EINTR) continue;
    return errno == ETIMEDOUT ? WaitResult::kTimedOut : WaitResult::kFailed;
  }
}

bool NamedSemaphore::Post() { return handle_ != SEM_FAILED && sem_post(handle_) == 0; }

void NamedSemaphore::Close() {
  if (handle_ != SEM_FAILED) sem_close(handle_);
  handle_ = SEM_FAILED;
}

}  // namespace quillet
