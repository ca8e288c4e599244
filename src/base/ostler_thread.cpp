#include "base/ostler_thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define QUILLET_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLET_THREAD_SANITIZER 1
#endif
#endif
#ifdef QUILLET_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace quillet {
namespace {

// Qt hands a posted event or a pool runnable to the other thread under its own locks. Qt is not
// built with ThreadSanitizer, which therefore cannot see that hand-off: the sender announces it
// once the object is complete, the receiver claims it before touching the object. Without the
// sanitizer both do nothing.
void AnnounceHandOff([[maybe_unused]] const void* object) {
#ifdef QUILLET_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(object));
#endif
}

void ClaimHandOff([[maybe_unused]] const void* object) {
#ifdef QUILLET_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(object));
#endif
}

// A task on its way to a named thread. Deleted by Qt on the receiving thread after it ran, or
// unrun with its receiver when the thread's context goes away.
class TaskEvent : public QEvent {
 public:
  explicit TaskEvent(Task task) : QEvent(Kind()), task_(std::move(task)) {}
  ~TaskEvent() override { ClaimHandOff(this); }
  TaskEvent(const TaskEvent&) = delete;
  TaskEvent& operator=(const TaskEvent&) = delete;

  static QEvent::Type Kind() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
  }
  void Run() {
    ClaimHandOff(this);
    task_();
  }

 private:
  Task task_;
};

// The object of a named thread that receives its task events.
class ThreadContext : public QObject {
 protected:
  bool event(QEvent* event) override {
    ClaimHandOff(event);
    if (event->type() != TaskEvent::Kind()) return QObject::event(event);
    static_cast<TaskEvent*>(event)->Run();
    return true;
  }
};

void PostToContext(QObject* context, Task task) {
  auto* event = new TaskEvent(std::move(task));
  AnnounceHandOff(event);
  QCoreApplication::postEvent(context, event);
}

// Stands for "every pool task that has run"; ShutdownPool claims it after waiting for them.
char g_pool_tasks_done = 0;

// A task on its way to a pool thread; the pool deletes it after it ran, ShutdownPool when dropped.
class PoolTask : public QRunnable {
 public:
  explicit PoolTask(Task task) : task_(std::move(task)) {}
  ~PoolTask() override { ClaimHandOff(this); }
  PoolTask(const PoolTask&) = delete;
  PoolTask& operator=(const PoolTask&) = delete;

  void run() override {
    ClaimHandOff(this);
    QThread* self = QThread::currentThread();
    if (self->objectName().isEmpty()) self->setObjectName(QStringLiteral("BlockingPool"));
    task_();
    AnnounceHandOff(&g_pool_tasks_done);
  }

 private:
  Task task_;
};

struct Slot {
  QThread* thread = nullptr;
  // Object living in the thread; queued calls on it run on that thread's loop. Null while the loop
  // does not run.
  QObject* context = nullptr;
  OstlerThreadImpl* owner = nullptr;
};

// One per process, created on first use and never destroyed, so that posts racing with process
// exit never touch a destroyed lock.
struct ThreadTable {
  QMutex lock;
  std::array<Slot, OstlerThread::ID_COUNT> entries{};
  QThreadPool* pool = nullptr;
  // Held while a post checks the flag and starts its task, and while shut-down sets the flag, so
  // that no task can start after ShutdownPool has begun waiting.
  QMutex pool_lock;
  bool pool_shut_down = false;  // guarded by pool_lock
};

ThreadTable& Table() {
  static ThreadTable* table = [] {
    auto* t = new ThreadTable;
    t->pool = new QThreadPool;
    t->pool->setMaxThreadCount(QThread::idealThreadCount());
    return t;
  }();
  return *table;
}

bool ValidIdentifier(int identifier) {
  if (identifier >= 0 && identifier < OstlerThread::ID_COUNT) return true;
  qWarning() << "Check failed: identifier >= 0 && identifier < ID_COUNT. " << identifier;
  return false;
}

// Runs `task` once the thread is back in its outermost loop.
void RunNonNestable(QObject* context, Task task) {
  if (QThread::currentThread()->loopLevel() > 1) {
    QTimer::singleShot(1, context, [context, task = std::move(task)]() mutable {
      RunNonNestable(context, std::move(task));
    });
    return;
  }
  task();
}

bool Post(int identifier, Task task, int delay_ms, bool nestable) {
  if (!ValidIdentifier(identifier) || !task) return false;
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  QObject* context = table.entries[static_cast<size_t>(identifier)].context;
  if (!context) return false;
  auto run = [context, task = std::move(task), nestable]() mutable {
    if (nestable)
      task();
    else
      RunNonNestable(context, std::move(task));
  };
  if (delay_ms <= 0) {
    PostToContext(context, std::move(run));
  } else {
    // The timer must be started on the target thread, so the start itself is posted there. A
    // precise timer: a coarse one may fire up to 5 % early, and a delay is a minimum (Windows'
    // timers fire early by that much).
    PostToContext(context, [context, delay_ms, run = std::move(run)]() mutable {
      QTimer::singleShot(delay_ms, Qt::PreciseTimer, context, std::move(run));
    });
  }
  return true;
}

}  // namespace

bool OstlerThread::PostTask(int identifier, const Location&, Task task) {
  return Post(identifier, std::move(task), 0, true);
}

bool OstlerThread::PostDelayedTask(int identifier, const Location&, Task task, int delay_ms) {
  return Post(identifier, std::move(task), delay_ms, true);
}

bool OstlerThread::PostNonNestableDelayedTask(int identifier, const Location&, Task task,
                                              int delay_ms) {
  return Post(identifier, std::move(task), delay_ms, false);
}

bool OstlerThread::PostTaskAndReply(int identifier, const Location& from, Task task, Task reply) {
  int origin = 0;
  if (!CurrentIdentifier(&origin)) {
    qWarning() << "PostTaskAndReply from a thread without a loop:" << from.function;
    return false;
  }
  return PostTask(identifier, from,
                  [origin, from, task = std::move(task), reply = std::move(reply)]() mutable {
                    task();
                    PostTask(origin, from, std::move(reply));
                  });
}

bool OstlerThread::PostPoolTask(const Location&, Task task) {
  if (!task) return false;
  ThreadTable& table = Table();
  QMutexLocker locker(&table.pool_lock);
  if (table.pool_shut_down) return false;
  auto* runnable = new PoolTask(std::move(task));
  AnnounceHandOff(runnable);
  table.pool->start(runnable);
  return true;
}

bool OstlerThread::PostPoolTaskAndReply(const Location& from, Task task, Task reply) {
  int origin = 0;
  if (!CurrentIdentifier(&origin)) {
    qWarning() << "PostPoolTaskAndReply from a thread without a loop:" << from.function;
    return false;
  }
  return PostPoolTask(from,
                      [origin, from, task = std::move(task), reply = std::move(reply)]() mutable {
                        task();
                        PostTask(origin, from, std::move(reply));
                      });
}

bool OstlerThread::IsCurrentThread(int identifier) {
  if (!ValidIdentifier(identifier)) return false;
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  const Slot& slot = table.entries[static_cast<size_t>(identifier)];
  return slot.context && slot.thread == QThread::currentThread();
}

bool OstlerThread::CurrentIdentifier(int* identifier) {
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  QThread* self = QThread::currentThread();
  for (int i = 0; i < ID_COUNT; ++i) {
    const Slot& slot = table.entries[static_cast<size_t>(i)];
    if (slot.context && slot.thread == self) {
      *identifier = i;
      return true;
    }
  }
  return false;
}

void OstlerThread::StartPool() {
  ThreadTable& table = Table();
  QMutexLocker locker(&table.pool_lock);
  table.pool_shut_down = false;
}

void OstlerThread::ShutdownPool() {
  ThreadTable& table = Table();
  {
    QMutexLocker locker(&table.pool_lock);
    table.pool_shut_down = true;
  }
  table.pool->clear();
  table.pool->waitForDone();
  ClaimHandOff(&g_pool_tasks_done);
}

int OstlerThread::PoolMaxThreads() { return Table().pool->maxThreadCount(); }

bool OstlerThread::WaitForPoolIdle(int timeout_ms) {
  const bool idle = Table().pool->waitForDone(timeout_ms);
  if (idle) ClaimHandOff(&g_pool_tasks_done);
  return idle;
}

// ---------------------------------------------------------------------------------------------

namespace {

void Register(int identifier, OstlerThreadImpl* owner, QThread* thread) {
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  Slot& slot = table.entries[static_cast<size_t>(identifier)];
  if (slot.owner) qWarning() << "Check failed: globals.threads[identifier_] == NULL. ";
  slot = Slot{thread, nullptr, owner};
}

void SetContext(int identifier, QObject* context) {
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  table.entries[static_cast<size_t>(identifier)].context = context;
}

void Unregister(int identifier) {
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  table.entries[static_cast<size_t>(identifier)] = Slot{};
}

}  // namespace

class OstlerThreadImpl::WorkerThread : public QThread {
 public:
  explicit WorkerThread(int identifier) : identifier_(identifier) {
    setObjectName(QString::fromLatin1(ThreadName(identifier)));
  }
  QSemaphore started;

 protected:
  // One run function per identifier gives every named thread its own frame in stack traces.
  void run() override {
    switch (identifier_) {
      case OstlerThread::FILE:
        RunFileThread();
        break;
      case OstlerThread::IO:
        RunIOThread();
        break;
      case OstlerThread::DOWNLOAD:
        RunDownloadThread();
        break;
      default:
        RunLoop();
    }
  }

 private:
  Q_NEVER_INLINE void RunFileThread() { RunLoop(); }
  Q_NEVER_INLINE void RunIOThread() { RunLoop(); }
  Q_NEVER_INLINE void RunDownloadThread() { RunLoop(); }
  void RunLoop() {
    {
      ThreadContext context;
      SetContext(identifier_, &context);
      started.release();
      exec();
      SetContext(identifier_, nullptr);
    }
  }
  int identifier_;
};

OstlerThreadImpl::OstlerThreadImpl(int identifier) : identifier_(identifier) {
  if (identifier < 1 || identifier >= OstlerThread::ID_COUNT) {
    qWarning() << "Check failed: identifier_ >= 0 && identifier_ < ID_COUNT. " << identifier;
    identifier_ = OstlerThread::DOWNLOAD;
  }
  worker_ = std::make_unique<WorkerThread>(identifier_);
  Register(identifier_, this, worker_.get());
}

OstlerThreadImpl::OstlerThreadImpl(int identifier, QThread* existing) : identifier_(identifier) {
  Register(identifier_, this, existing);
  SetContext(identifier_, new ThreadContext);
}

OstlerThreadImpl::~OstlerThreadImpl() {
  if (worker_) {
    // Connected after every other slot of the thread's end, so that all they did is announced to
    // this thread, which claims it once QThread::wait() returned.
    QThread* worker = worker_.get();
    QObject::connect(
        worker, &QThread::finished, worker, [worker] { AnnounceHandOff(worker); },
        Qt::DirectConnection);
    // Tasks posted before this point still run; the quit is queued behind them.
    QObject* context = nullptr;
    {
      ThreadTable& table = Table();
      QMutexLocker locker(&table.lock);
      Slot& slot = table.entries[static_cast<size_t>(identifier_)];
      context = slot.context;
      slot.context = nullptr;
      if (context) {
        QThread* thread = worker_.get();
        PostToContext(context, [thread] { thread->quit(); });
      }
    }
    if (!context) worker_->quit();
    worker_->wait();
    ClaimHandOff(worker_.get());
    Unregister(identifier_);
    return;
  }
  QObject* context = nullptr;
  {
    ThreadTable& table = Table();
    QMutexLocker locker(&table.lock);
    context = table.entries[static_cast<size_t>(identifier_)].context;
  }
  Unregister(identifier_);
  delete context;  // drops every call still queued for this thread
}

void OstlerThreadImpl::Start() {
  if (!worker_ || worker_->isRunning()) return;
  worker_->start();
  worker_->started.acquire();
}

void OstlerThreadImpl::StopAccepting() {
  if (worker_) {
    SetContext(identifier_, nullptr);
    return;
  }
  // The adopted thread's context is kept (and deleted with this object) so that the calls still
  // queued for it are dropped, not run.
  ThreadTable& table = Table();
  QMutexLocker locker(&table.lock);
  Slot& slot = table.entries[static_cast<size_t>(identifier_)];
  if (slot.context) {
    QObject* context = slot.context;
    slot.context = nullptr;
    stopped_context_.reset(context);
  }
}

const char* OstlerThreadImpl::ThreadName(int identifier) {
  switch (identifier) {
    case OstlerThread::UI:
      return "OstlerMainThread";
    case OstlerThread::FILE:
      return "FileThread";
    case OstlerThread::IO:
      return "IOThread";
    case OstlerThread::DOWNLOAD:
      return "DownloadThread";
    default:
      return "";
  }
}

}  // namespace quillet
