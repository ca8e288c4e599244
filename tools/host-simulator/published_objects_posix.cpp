/*
 * Backs the record with a POSIX shared-memory object and the event with a named semaphore, using
 * the system names made at construction. WriteText and MakeEvent each open, use and close their
 * object within one call, so nothing stays open between calls. Remove unlinks both names.
 */
#include "published_objects.h"

#include "platform/host_link/host_objects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hostsim {

struct PublishedObjects::State {
  QByteArray mapping;  // POSIX names
  QByteArray event;
};

bool Fail(const char* what) {
  // This reads errno, so it must be called before any other call can change errno.
  std::fprintf(stderr, "host-simulator: %s: %s\n", what, strerror(errno));
  return false;
}

PublishedObjects::PublishedObjects(const QString& mapping_name, const QString& event_name)
    : mapping_name_(mapping_name),
      event_name_(event_name),
      state_(std::make_unique<State>(State{quillet::SystemObjectName(mapping_name).toUtf8(),
                                           quillet::SystemObjectName(event_name).toUtf8()})) {}

PublishedObjects::~PublishedObjects() = default;

bool PublishedObjects::WriteText(const QByteArray& text) {
  const int fd = shm_open(state_->mapping.constData(), O_CREAT | O_RDWR, 0600);
  if (fd < 0) return Fail("shm_open");
  struct stat info {};
  // The size is at least one page and leaves room for the NUL. For example, a 10-byte text needs
  // 11 bytes but gets 4096.
  const off_t needed = std::max<off_t>(4096, static_cast<off_t>(text.size()) + 1);
  // An object that is already large enough is never shrunk.
  if (fstat(fd, &info) != 0 || (info.st_size < needed && ftruncate(fd, needed) != 0)) {
    // This is reported before close(), which could change errno.
    Fail("resizing the shared object");
    close(fd);
    return false;
  }
  const size_t size = static_cast<size_t>(std::max(info.st_size, needed));
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (view == MAP_FAILED) return Fail("mmap");
  char* bytes = static_cast<char*>(view);
  std::memcpy(bytes, text.constData(), static_cast<size_t>(text.size()));
  bytes[text.size()] = '\0';
  munmap(view, size);
  return true;
}

bool PublishedObjects::MakeEvent(bool signal) {
  // A missing semaphore is created with a count of 0; an existing one keeps its count, and each
  // signal adds one.
  sem_t* event = sem_open(state_->event.constData(), O_CREAT, 0600, 0);
  if (event == SEM_FAILED) return Fail("sem_open");
  // With `signal` unset, the call only makes sure the semaphore exists.
  const bool posted = !signal || sem_post(event) == 0;
  if (!posted) Fail("sem_post");
  sem_close(event);
  return posted;
}

void PublishedObjects::Remove() {
  shm_unlink(state_->mapping.constData());
  sem_unlink(state_->event.constData());
}

}  // namespace hostsim
