// An exclusive lock on a file, held by one process at a time (flock on Linux, LockFileEx on
// Windows): our programs take it around each server action so that two of them never act on the
// server at once. The file is opened without following a link and must be a regular file (of this
// user, on Linux); it holds a short note of what its holder is doing, for the one that finds it
// taken. The system frees the lock when the holder ends, however it ends. Any thread; one object
// per hold.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillet {

class FileLock {
 public:
  enum class Attempt { kTaken, kBusy, kError };

  // Tries once, without waiting. kTaken: `lock` holds it and the file holds `note`. kBusy:
  // another holder has it; `holder_note` receives its note. kError: `error` says why.
  static Attempt TryTake(const QString& path, const QByteArray& note,
                         std::unique_ptr<FileLock>* lock, QByteArray* holder_note, QString* error);

  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(qintptr handle) : handle_(handle) {}
  qintptr handle_ = -1;  // a file descriptor on Linux, a HANDLE on Windows
};

}  // namespace quillet
