// The task loop's life cycle and the posting operations, run on the real threads.
#include "base/ostler_main_loop.h"
#include "base/ostler_thread.h"
#include "base/task_helper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

// Quits the UI loop as soon as it runs (a quit before the loop runs would be lost).
void QuitSoon() {
  // The queued call waits in the event queue and is handled only once the loop is processing
  // events.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                            Qt::QueuedConnection);
}

// Records the hooks and lets a test act at PreRun, PreShutdown and PostShutdown.
class RecordingDelegate : public OstlerMainLoop::Delegate {
 public:
  // The order in which the loop called the hooks; RunsTheHooksInTheirOrder compares it as a whole.
  std::vector<std::string> hooks;
  // By default the run ends right after it starts, so a test that sets no at_pre_run still returns
  // from Run.
  std::function<void()> at_pre_run = [] { QuitSoon(); };
  std::function<void()> at_pre_shutdown = [] {};
  std::function<void()> at_post_shutdown = [] {};
  // Whether the calling thread already counts as UI when PostLoopCreated runs.
  bool ui_known_after_loop_created = false;
  // Whether a FILE post is accepted at PostThreadsCreated, that is, whether the workers take tasks
  // by then.
  bool file_reachable_after_threads_created = false;

  void PreStartup() override { hooks.push_back("PreStartup"); }
  void PostLoopCreated() override {
    hooks.push_back("PostLoopCreated");
    ui_known_after_loop_created = OstlerThread::IsCurrentThread(OstlerThread::UI);
  }
  void PostThreadsCreated() override {
    hooks.push_back("PostThreadsCreated");
    file_reachable_after_threads_created =
        OstlerThread::PostTask(OstlerThread::FILE, QUILLET_FROM_HERE, [] {});
  }
  void PreRun() override {
    hooks.push_back("PreRun");
    at_pre_run();
  }
  void PostRun() override { hooks.push_back("PostRun"); }
  void PreShutdown() override {
    hooks.push_back("PreShutdown");
    at_pre_shutdown();
  }
  void PostShutdown() override {
    hooks.push_back("PostShutdown");
    at_post_shutdown();
  }
};

// argc and argv handed to each OstlerMainLoop. argv ends with a null entry and lives at file
// scope, so it outlives every loop.
int g_argc = 1;
char g_arg0[] = "task_loop_test";
char* g_argv[] = {g_arg0, nullptr};

// The loop must register itself as current while it is alive, and Run must return 0. The loop is
// destroyed on return, after which current() must be null again.
void RunLoop(RecordingDelegate& delegate) {
  OstlerMainLoop loop(&delegate, g_argc, g_argv);
  EXPECT_EQ(OstlerMainLoop::current(), &loop);
  EXPECT_EQ(loop.Run(), 0);
}

// Quits the UI loop once `done` holds, checking every few milliseconds; gives up after 10 s.
void QuitWhen(std::function<bool()> done) {
  // Parented to the application object so the timer is deleted along with it.
  auto* timer = new QTimer(QCoreApplication::instance());
  // Shared so every copy of the lambda reads the same start time.
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [timer, done, started] {
    // The 10 s limit keeps a stuck test from hanging; the assertions after Run then fail instead.
    if (done() || started->elapsed() > 10000) {
      timer->stop();
      QCoreApplication::quit();
    }
  });
  timer->start(5);
}

// Shows the seven hooks run once each, in a fixed order. By PostLoopCreated the thread is already
// known as UI, and by PostThreadsCreated the workers accept posts.
TEST(OstlerMainLoop, RunsTheHooksInTheirOrder) {
  RecordingDelegate delegate;
  RunLoop(delegate);
  EXPECT_EQ(delegate.hooks,
            (std::vector<std::string>{"PreStartup", "PostLoopCreated", "PostThreadsCreated",
                                      "PreRun", "PostRun", "PreShutdown", "PostShutdown"}));
  EXPECT_TRUE(delegate.ui_known_after_loop_created);
  EXPECT_TRUE(delegate.file_reachable_after_threads_created);
  EXPECT_EQ(OstlerMainLoop::current(), nullptr);
}

// Fifty tasks posted from UI to IO must run in posting order and only on IO. The mutex guards the
// vectors because IO writes them while the UI timer reads order's size.
TEST(OstlerThread, TasksRunOnTheirThreadInPostingOrder) {
  RecordingDelegate delegate;
  QMutex lock;
  std::vector<int> order;
  std::vector<bool> on_io;
  int identifier_on_io = -1;
  delegate.at_pre_run = [&] {
    for (int i = 0; i < 50; ++i) {
      OstlerThread::PostTask(OstlerThread::IO, QUILLET_FROM_HERE, [&, i] {
        QMutexLocker locker(&lock);
        order.push_back(i);
        on_io.push_back(OstlerThread::IsCurrentThread(OstlerThread::IO) &&
                        !OstlerThread::IsCurrentThread(OstlerThread::UI));
        // CurrentIdentifier stores the current thread's identifier; the value left by the last
        // task must be IO.
        OstlerThread::CurrentIdentifier(&identifier_on_io);
      });
    }
    QuitWhen([&] {
      QMutexLocker locker(&lock);
      return order.size() == 50;
    });
  };
  RunLoop(delegate);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  EXPECT_EQ(std::count(on_io.begin(), on_io.end(), true), 50);
  EXPECT_EQ(identifier_on_io, OstlerThread::IO);
}

// The FILE reply must see task_ran set, which shows a reply runs after its task, and both replies
// return to UI. Pool threads carry no identifier, so CurrentIdentifier returns false there.
TEST(OstlerThread, ReplyRunsOnThePostingThreadAfterItsTask) {
  RecordingDelegate delegate;
  // Atomic because it is written on FILE and read on UI.
  std::atomic<bool> task_ran{false};
  bool reply_saw_task = false;
  bool reply_on_ui = false;
  bool pool_reply_on_ui = false;
  bool pool_has_identifier = true;
  int replies = 0;
  delegate.at_pre_run = [&] {
    EXPECT_TRUE(OstlerThread::PostTaskAndReply(
        OstlerThread::FILE, QUILLET_FROM_HERE, [&] { task_ran = true; },
        [&] {
          reply_saw_task = task_ran;
          reply_on_ui = OstlerThread::IsCurrentThread(OstlerThread::UI);
          ++replies;
        }));
    EXPECT_TRUE(OstlerThread::PostPoolTaskAndReply(
        QUILLET_FROM_HERE,
        [&] {
          int identifier = -1;
          pool_has_identifier = OstlerThread::CurrentIdentifier(&identifier);
        },
        [&] {
          pool_reply_on_ui = OstlerThread::IsCurrentThread(OstlerThread::UI);
          ++replies;
        }));
    QuitWhen([&] { return replies == 2; });
  };
  RunLoop(delegate);
  EXPECT_TRUE(reply_saw_task);
  EXPECT_TRUE(reply_on_ui);
  EXPECT_TRUE(pool_reply_on_ui);
  EXPECT_FALSE(pool_has_identifier);
}

// Both tasks sleep past QuitSoon, so each finishes only after the loop has quit. Their replies
// must then be dropped instead of running.
TEST(OstlerThread, ReplyWhoseTaskEndsAfterTheLoopQuitNeverRuns) {
  RecordingDelegate delegate;
  std::atomic<bool> task_finished{false};
  bool reply_ran = false;
  delegate.at_pre_run = [&] {
    OstlerThread::PostPoolTaskAndReply(
        QUILLET_FROM_HERE,
        [&] {
          QThread::msleep(200);
          task_finished = true;
        },
        [&] { reply_ran = true; });
    OstlerThread::PostTaskAndReply(
        OstlerThread::IO, QUILLET_FROM_HERE, [] { QThread::msleep(150); },
        [&] { reply_ran = true; });
    QuitSoon();
  };
  RunLoop(delegate);
  EXPECT_TRUE(task_finished);  // the pool finished its work before shutting down
  EXPECT_FALSE(reply_ran);
}

// Each worker connects its own QThread's finished signal directly, so "stopped N" is recorded on
// that thread as it ends. The expected list requires identifiers 3, 2, 1 to stop in that order,
// all before PostShutdown records "pool down". Posts made from PostShutdown must return false.
TEST(OstlerThread, WorkersStopInOrderThenThePoolAndLaterPostsAreDropped) {
  RecordingDelegate delegate;
  QMutex lock;
  std::vector<std::string> events;
  auto record = [&](const std::string& event) {
    QMutexLocker locker(&lock);
    events.push_back(event);
  };
  std::atomic<int> threads_seen{0};
  delegate.at_pre_run = [&] {
    for (int id : {OstlerThread::FILE, OstlerThread::IO, OstlerThread::DOWNLOAD}) {
      OstlerThread::PostTask(id, QUILLET_FROM_HERE, [&, id] {
        QObject::connect(
            QThread::currentThread(), &QThread::finished, QThread::currentThread(),
            [&, id] { record("stopped " + std::to_string(id)); }, Qt::DirectConnection);
        ++threads_seen;
      });
    }
    QuitWhen([&] { return threads_seen == 3; });
  };
  bool download_post_after_shutdown = true;
  bool pool_post_after_shutdown = true;
  // Each late task holds a reference; once both posts have let go of theirs, neither can ever run.
  const auto late_task_marker = std::make_shared<int>(0);
  delegate.at_post_shutdown = [&] {
    record("pool down");
    download_post_after_shutdown = OstlerThread::PostTask(
        OstlerThread::DOWNLOAD, QUILLET_FROM_HERE, [late_task_marker] { ++*late_task_marker; });
    pool_post_after_shutdown =
        OstlerThread::PostPoolTask(QUILLET_FROM_HERE, [late_task_marker] { ++*late_task_marker; });
  };
  RunLoop(delegate);
  EXPECT_EQ(events, (std::vector<std::string>{"stopped 3", "stopped 2", "stopped 1", "pool down"}));
  EXPECT_FALSE(download_post_after_shutdown);
  EXPECT_FALSE(pool_post_after_shutdown);
  // A use count of 1 means both rejected posts released their copies of the task.
  EXPECT_EQ(late_task_marker.use_count(), 1);
  EXPECT_EQ(*late_task_marker, 0);
}

// Runs without any loop: the pool is started directly and two std::threads post without pause.
// After at least 1000 tasks have run, or 10 s have passed, the pool is shut down. Any task that
// still starts afterwards counts in ran_after_shutdown.
TEST(OstlerThread, NoPoolTaskStartsOnceThePoolShutDown) {
  OstlerThread::StartPool();
  std::atomic<bool> pool_down{false};
  std::atomic<bool> stop_posting{false};
  std::atomic<int> ran{0};
  std::atomic<int> ran_after_shutdown{0};
  std::vector<std::thread> posters;
  for (int i = 0; i < 2; ++i) {
    posters.emplace_back([&] {
      while (!stop_posting.load()) {
        OstlerThread::PostPoolTask(QUILLET_FROM_HERE, [&] {
          ++ran;
          if (pool_down.load()) ++ran_after_shutdown;
        });
      }
    });
  }
  QElapsedTimer waited;
  waited.start();
  while (ran.load() < 1000 && waited.elapsed() < 10000) QThread::yieldCurrentThread();
  OstlerThread::ShutdownPool();
  pool_down = true;
  stop_posting = true;
  for (std::thread& poster : posters) poster.join();
  // Waits for any task that a racing post could still have started.
  OstlerThread::ShutdownPool();
  EXPECT_GE(ran.load(), 1000);
  EXPECT_EQ(ran_after_shutdown.load(), 0);
  // Leaves the pool running again when the test ends.
  OstlerThread::StartPool();
}

// The 100 ms task must not run before that much time has passed. The weak task's owner is deleted
// at once, so BindWeak must drop it. kept stays alive under the application object, so its
// non-nestable task runs.
TEST(OstlerThread, DelayedTasksWaitAndWeakBoundOnesDropWithTheirOwner) {
  RecordingDelegate delegate;
  QElapsedTimer clock;
  qint64 delayed_ran_at = -1;
  bool weak_ran = false;
  bool strong_ran = false;
  delegate.at_pre_run = [&] {
    clock.start();
    auto* owner = new QObject;
    OstlerThread::PostDelayedTask(
        OstlerThread::UI, QUILLET_FROM_HERE, [&] { delayed_ran_at = clock.elapsed(); }, 100);
    OstlerThread::PostDelayedTask(OstlerThread::UI, QUILLET_FROM_HERE,
                                  BindWeak(owner, [&] { weak_ran = true; }), 20);
    auto* kept = new QObject(QCoreApplication::instance());
    OstlerThread::PostNonNestableDelayedTask(OstlerThread::UI, QUILLET_FROM_HERE,
                                             BindWeak(kept, [&] { strong_ran = true; }), 20);
    // Deleted now, well before the 20 ms delay ends.
    delete owner;
    QuitWhen([&] { return delayed_ran_at >= 0 && strong_ran; });
  };
  RunLoop(delegate);
  EXPECT_GE(delayed_ran_at, 100);
  EXPECT_FALSE(weak_ran);
  EXPECT_TRUE(strong_ran);
}

// With no loop running, every post fails, UI included. ID_COUNT and -1 lie outside the identifier
// range and fail as well.
TEST(OstlerThread, PostsOutsideTheLoopAndToBadIdentifiersFail) {
  EXPECT_FALSE(OstlerThread::PostTask(OstlerThread::UI, QUILLET_FROM_HERE, [] {}));
  EXPECT_FALSE(OstlerThread::PostTask(OstlerThread::ID_COUNT, QUILLET_FROM_HERE, [] {}));
  EXPECT_FALSE(OstlerThread::PostTask(-1, QUILLET_FROM_HERE, [] {}));
  int identifier = -1;
  EXPECT_FALSE(OstlerThread::CurrentIdentifier(&identifier));
  // A reply needs a posting thread with a loop.
  EXPECT_FALSE(OstlerThread::PostTaskAndReply(
      OstlerThread::FILE, QUILLET_FROM_HERE, [] {}, [] {}));
  // The pool never allows more threads than the machine's ideal thread count.
  EXPECT_LE(OstlerThread::PoolMaxThreads(), QThread::idealThreadCount());
}

// TaskHelper's instance forwards to OstlerThread, so a pool reply posted through it still comes
// back to UI.
TEST(TaskHelper, ForwardsToTheThreads) {
  RecordingDelegate delegate;
  bool reply_on_ui = false;
  delegate.at_pre_run = [&] {
    TaskHelperInterface* helper = TaskHelper::GetInstance();
    helper->PostPoolTaskAndReply(
        QUILLET_FROM_HERE, [] {},
        [&] { reply_on_ui = TaskHelper::GetInstance()->IsCurrentThread(OstlerThread::UI); });
    QuitWhen([&] { return reply_on_ui; });
  };
  RunLoop(delegate);
  EXPECT_TRUE(reply_on_ui);
}

}  // namespace
}  // namespace quillet
