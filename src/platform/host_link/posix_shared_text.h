// The Linux stand-ins for the host's objects, opened by name (the host creates them): a text held
// in a POSIX shared-memory object, and a named POSIX semaphore that the host posts on each update.
// ReadSharedText may run on any thread; a NamedSemaphore is waited on by one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include <semaphore.h>

namespace quillet {

// Reads the text at the start of shared-memory object `posix_name`, up to its first NUL or the
// object's end. False (with `error`) when the object cannot be opened or mapped.
bool ReadSharedText(const QByteArray& posix_name, QByteArray* text, QString* error);

class NamedSemaphore {
 public:
  enum class WaitResult { kSignalled, kTimedOut, kFailed };

  NamedSemaphore() = default;
  ~NamedSemaphore();
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Opens an existing semaphore; false (with `error`) when there is none or it cannot be opened.
  bool Open(const QByteArray& posix_name, QString* error);
  bool is_open() const { return handle_ != SEM_FAILED; }
  // Waits at most `timeout_ms` for one post.
  WaitResult Wait(int timeout_ms);
  bool Post();
  void Close();

 private:
  sem_t* handle_ = SEM_FAILED;
};

}  // namespace quillet
