// The host's two objects as this system has them, opened by name (the host creates them, the tool
// only opens them): a text held in named shared memory, and a named event that the host signals on
// each update. On Linux they are a POSIX shared-memory object and a named POSIX semaphore, on
// Windows a file mapping and an event in the session's namespace. Objects that belong to another
// user are refused: another local user could create an object of the host's name first and feed
// the tool a record or updates of their own. Also who the host is: this process's parent.
//
// ReadSharedText and ParentProcessId may run on any thread; a NamedEvent is waited on by one
// thread at a time, and woken from any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillet {

// The most of a shared text that is read; the host's record is a few hundred bytes.
inline constexpr qsizetype kMaxSharedTextBytes = 1024 * 1024;

// The system's name of the object the host calls `name`: on Linux PosixObjectName(name), on
// Windows the name as it is.
QString SystemObjectName(const QString& name);

// The process id of this process's parent; 0 when it has none (or it cannot be found).
qint64 ParentProcessId();

// Reads the text at the start of the shared-memory object the host calls `name`, up to its first
// NUL, the object's end or kMaxSharedTextBytes. False (with `error`) when the object cannot be
// opened or read, or belongs to another user.
bool ReadSharedText(const QString& name, QByteArray* text, QString* error);

class NamedEvent {
 public:
  // kWoken: the wait ended for Wake(), not for the host.
  enum class WaitResult { kSignalled, kWoken, kTimedOut, kFailed };

  NamedEvent();
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Opens the existing event the host calls `name`, for waiting only; false (with `error`) when
  // there is none, it cannot be opened, or it belongs to another user.
  bool Open(const QString& name, QString* error);
  bool is_open() const;
  // Waits at most `timeout_ms` for one signal of the host, or a wake.
  WaitResult Wait(int timeout_ms);
  // Ends the wait of the thread in Wait, or the next one; any thread.
  void Wake();
  // Only once no thread waits any more.
  void Close();

 private:
  struct Handles;  // each system's own
  std::unique_ptr<Handles> handles_;
};

}  // namespace quillet
