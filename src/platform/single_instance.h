// Keeps one copy of the tool running per user. The first instance holds a lock file; once its
// window is shown it listens on a local socket named after the window class. A second start that
// reaches that socket asks the first to come to the front and stops (also when the first is too
// busy to answer: a window that listens is never ended); one that finds the lock held but nobody
// listening (the first has hung before showing its window) ends that process and goes on. The
// folder is one only this user can enter (RuntimeDirectory). UI thread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quillet {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Outcome { kFirst, kWokeOther };

  // `name` is the window class name ("quillet_class"); the lock and socket live in `directory`.
  SingleInstance(const QString& name, const QString& directory);
  ~SingleInstance() override;

  // Takes the lock, or wakes the running instance. A stale holder is ended (waiting at most
  // `kill_wait_ms` for it) and the lock taken over.
  Outcome Acquire(int kill_wait_ms = 10000);
  // Starts answering wake requests; `on_wake` runs on the UI thread for each one.
  bool Listen(std::function<void()> on_wake);

  QString lock_path() const;
  QString socket_path() const;

 private:
  enum class WakeResult { kWoke, kNoAnswer, kNobodyListens };
  // socket_path, or the same socket through the folder's descriptor when the path is too long
  // for a socket address.
  QString reachable_socket_path() const;
  WakeResult WakeRunningInstance();
  void EndStaleHolder(int kill_wait_ms);

  QString name_;
  QString directory_;
  int directory_fd_ = -1;
  bool TryLock();
  int lock_fd_ = -1;
  QLocalServer server_;
  std::function<void()> on_wake_;
};

// Ends process `pid` if its executable's file name is `executable_name`: asks it to terminate,
// waits at most `wait_ms`, then kills it. Returns whether such a process was found.
bool EndProcessIfNamed(qint64 pid, const QString& executable_name, int wait_ms);

}  // namespace quillet
