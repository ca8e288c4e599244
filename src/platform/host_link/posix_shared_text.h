// The Linux stand-ins for the host's objects, opened by name (the host creates them): a text held
// in a POSIX shared-memory object, and a named POSIX semaphore that the host posts on each update.
// ReadSharedText may run on any thread; a NamedSemaphore is waited on by one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>

#include <semaphore.h>

namespace quillet {

// The most of a shared text that is read; the host's record is a few hundred bytes.
inline constexpr qsizetype kMaxSharedTextBytes = 1024 * 1024;

// Reads the text at the start of shared-memory object `posix_name`, up to its first NUL, the
// object's end or kMaxSharedTextBytes. False (with `error`) when the object cannot be opened or
// read, or belongs to another user.
bool ReadSharedText(const QByteArray& posix_name, QByteArray* text, QString* error);

class NamedSemaphore {
 public:
  enum class WaitResult { kSignalled, kTimedOut, kFailed };

  NamedSemaphore() = default;
  ~NamedSemaphore();
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Opens an existing semaphore of this user; false (with `error`) when there is none, it cannot
  // be opened, or it belongs to another user.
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
