// Named threads of the process and the operations that move work between them.
// Every operation may be called from any thread. A task posted to a thread that does not run (not
// started yet, or stopped) is dropped and the post returns false. Replies run on the posting
// thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quillet {

using Task = std::function<void()>;

// Where a task was posted from: the posting function's name, its file and line.
struct Location {
  const char* function = "";
  const char* file = "";
  int line = 0;
};
#define QUILLET_FROM_HERE (::quillet::Location{__func__, __FILE__, __LINE__})

class OstlerThread {
 public:
  // The order is the order of lifetime: a thread with a smaller identifier outlives every thread
  // with a larger one. ID_COUNT also names the blocking pool.
  enum ID { UI = 0, FILE = 1, IO = 2, DOWNLOAD = 3, ID_COUNT = 4 };

  static bool PostTask(int identifier, const Location& from, Task task);
  static bool PostDelayedTask(int identifier, const Location& from, Task task, int delay_ms);
  // Like PostDelayedTask, but the task never runs inside a nested event loop.
  static bool PostNonNestableDelayedTask(int identifier, const Location& from, Task task,
                                         int delay_ms);
  // The task runs on the target thread; when it has run, the reply runs on the posting thread,
  // which must be one of the named threads.
  static bool PostTaskAndReply(int identifier, const Location& from, Task task, Task reply);
  static bool PostPoolTask(const Location& from, Task task);
  static bool PostPoolTaskAndReply(const Location& from, Task task, Task reply);
  static bool IsCurrentThread(int identifier);
  // False on pool threads and threads that are not named.
  static bool CurrentIdentifier(int* identifier);
  // Opens the blocking pool for work (the main loop does this when it starts its threads).
  static void StartPool();
  // Ends the blocking pool: queued pool tasks are dropped, running ones are waited for.
  static void ShutdownPool();
  static int PoolMaxThreads();
  // Waits at most `timeout_ms` until every pool task posted so far has run; the pool stays open.
  // False on time-out.
  static bool WaitForPoolIdle(int timeout_ms);
};

// Wraps a callback so that it does nothing once `owner` is destroyed (the weak binding of replies
// and delayed tasks). Check and call happen on the owner's thread.
template <typename Fn>
auto BindWeak(const QObject* owner, Fn fn) {
  return [guard = QPointer<const QObject>(owner), fn = std::move(fn)](auto&&... args) mutable {
    if (guard) fn(std::forward<decltype(args)>(args)...);
  };
}

// One registered thread: the UI thread (adopted) or a worker with its own event loop. Constructing
// registers it in its slot; destroying stops its loop, waits for it and clears the slot.
class OstlerThreadImpl {
 public:
  // A worker thread with its own event loop; call Start() to run it.
  explicit OstlerThreadImpl(int identifier);
  // Adopts the calling thread (the UI thread), whose loop is the application's.
  OstlerThreadImpl(int identifier, QThread* existing);
  ~OstlerThreadImpl();
  OstlerThreadImpl(const OstlerThreadImpl&) = delete;
  OstlerThreadImpl& operator=(const OstlerThreadImpl&) = delete;

  void Start();
  // Stops accepting tasks; pending ones are dropped with the thread's context.
  void StopAccepting();
  int identifier() const { return identifier_; }
  static const char* ThreadName(int identifier);

 private:
  class WorkerThread;
  int identifier_;
  std::unique_ptr<WorkerThread> worker_;
  std::unique_ptr<QObject> stopped_context_;
};

}  // namespace quillet
