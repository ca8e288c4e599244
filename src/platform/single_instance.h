// Keeps one copy of the tool running per user. A second start that finds the first one's window
// asks it to come to the front and stops (also when the first is too busy to answer: a window is
// never ended); one that finds the first instance without a window (it hung before showing one)
// ends that process and goes on. UI thread.
//
// Linux: the first instance holds a lock file; once its window is shown it listens on a local
// socket named after the window class, in a folder only this user can enter (RuntimeDirectory).
// Windows: the first instance holds the named mutex "Global\<class name>"; once its window is shown
// it has a hidden top-level window of that class, titled "MainWindow", which takes the wake
// message 0x470.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace quillet {

class SingleInstance {
 public:
  enum class Outcome { kFirst, kWokeOther };

  // `name` is the window class name ("quillet_class"); on Linux the lock and socket live in
  // `directory` (on Windows the names live in the system's namespace and `directory` is unused).
  SingleInstance(const QString& name, const QString& directory);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock, or wakes the running instance. A stale holder is ended (waiting at most
  // `kill_wait_ms` for it) and the lock taken over.
  Outcome Acquire(int kill_wait_ms = 10000);
  // Starts answering wake requests; `on_wake` runs on the UI thread for each one.
  bool Listen(std::function<void()> on_wake);
  // Asks the running instance to come to the front, without taking the lock (a program that is
  // not the window: a click on a notification of quillet-cli). True when it answered.
  bool WakeRunning();

  // Each system's part (single_instance_system.h).
  class System;

 private:
  std::unique_ptr<System> system_;
};

}  // namespace quillet
