#include "platform/host_link/host_objects.h"

#include "platform/host_link/host_link_names.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace quillet {

namespace {
QString ErrnoText(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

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

QString SystemObjectName(const QString& name) { return QString::fromUtf8(PosixObjectName(name)); }

qint64 ParentProcessId() { return getppid(); }

bool ReadSharedText(const QString& name, QByteArray* text, QString* error) {
  const int fd = shm_open(PosixObjectName(name).constData(), O_RDONLY, 0);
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

// A wake posts the host's semaphore (a semaphore cannot be waited on together with a second
// one); the flag tells the waiter that the post was ours.
struct NamedEvent::Handles {
  sem_t* semaphore = SEM_FAILED;
  std::atomic<bool> woken{false};
};

NamedEvent::NamedEvent() : handles_(std::make_unique<Handles>()) {}

NamedEvent::~NamedEvent() { Close(); }

bool NamedEvent::Open(const QString& name, QString* error) {
  Close();
  const QByteArray posix_name = PosixObjectName(name);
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
  handles_->semaphore = sem_open(posix_name.constData(), 0);
  if (handles_->semaphore == SEM_FAILED) {
    *error = ErrnoText("sem_open");
    return false;
  }
  handles_->woken.store(false);
  return true;
}

bool NamedEvent::is_open() const { return handles_->semaphore != SEM_FAILED; }

NamedEvent::WaitResult NamedEvent::Wait(int timeout_ms) {
  if (!is_open()) return WaitResult::kFailed;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (true) {
    if (sem_clockwait(handles_->semaphore, CLOCK_MONOTONIC, &deadline) == 0)
      return handles_->woken.exchange(false) ? WaitResult::kWoken : WaitResult::kSignalled;
    if (errno == EINTR) continue;
    return errno == ETIMEDOUT ? WaitResult::kTimedOut : WaitResult::kFailed;
  }
}

void NamedEvent::Wake() {
  if (!is_open()) return;
  handles_->woken.store(true);
  sem_post(handles_->semaphore);
}

void NamedEvent::Close() {
  if (is_open()) sem_close(handles_->semaphore);
  handles_->semaphore = SEM_FAILED;
}

}  // namespace quillet
