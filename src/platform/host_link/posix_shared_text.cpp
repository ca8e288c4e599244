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
}  // namespace

bool ReadSharedText(const QByteArray& posix_name, QByteArray* text, QString* error) {
  const int fd = shm_open(posix_name.constData(), O_RDONLY, 0);
  if (fd < 0) {
    *error = ErrnoText("shm_open");
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    *error = ErrnoText("fstat");
    close(fd);
    return false;
  }
  if (info.st_size <= 0) {
    close(fd);
    text->clear();
    return true;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  void* view = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) {
    *error = ErrnoText("mmap");
    return false;
  }
  const char* begin = static_cast<const char*>(view);
  // The host writes a NUL-terminated text; a missing NUL stops at the object's end, not beyond.
  const void* nul = memchr(begin, '\0', size);
  const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : size;
  *text = QByteArray(begin, static_cast<qsizetype>(length));
  munmap(view, size);
  return true;
}

NamedSemaphore::~NamedSemaphore() { Close(); }

bool NamedSemaphore::Open(const QByteArray& posix_name, QString* error) {
  Close();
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
