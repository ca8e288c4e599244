// Keeps one copy of the tool running per user. The first instance holds a lock file; once its
// window is shown it listens on a local socket named after the window class. A second start that
// reaches that socket asks the first to come to the front and stops (also when the first is too
// busy to answer: a window that listens is never ended); one that finds the lock held but nobody
// listening (the first has hung before showing its window) ends that process and goes on. The
// folder is one only this user can enter (RuntimeDirectory). UI thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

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
  // Asks the running instance to come to the front, without taking the lock (a program that is
  // not the window: a click on a notification of quillet-cli). True when it answered.
  bool WakeRunning();

  QString lock_path() const;
  QString socket_path() const;

 private:
  enum class WakeResult { kWoke, kNoAnswer, kNobodyListens };
  // `file_name` in the folder, or the same file through the folder's descriptor when the path is
  // too long for a socket address.
  QString reachable_path(const QString& file_name) const;
  WakeResult WakeRunningInstance();
  void EndStaleHolder(int kill_wait_ms);

  QString name_;
  QString directory_;
  int directory_fd_ = -1;
  bool TryLock();
  int lock_fd_ = -1;
  // The listening socket (plain POSIX, watched by the event loop) and the connections it took.
  void AcceptWaiting();
  void AnswerClient(int fd);
  void CloseClient(int fd);
  struct Client {
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray received;
  };
  int listen_fd_ = -1;
  quint64 listen_inode_ = 0;  // the socket file renamed into place, removed again at the end
  std::unique_ptr<QSocketNotifier> listen_notifier_;
  std::map<int, Client> clients_;
  std::function<void()> on_wake_;
};

// Ends process `pid` if its executable's file name is `executable_name`: asks it to terminate,
// waits at most `wait_ms`, then kills it. Returns whether such a process was found.
bool EndProcessIfNamed(qint64 pid, const QString& executable_name, int wait_ms);

}  // namespace quillet
