// Calls on the blocking pool that answer on the starting thread, on the real task loop: where the
// call and its reply run, waiting for calls still out, and the failure kept when its reply can no
// longer run.
#include "notify/outgoing_calls.h"

#include "base/ostler_main_loop.h"
#include "base/ostler_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace quillet {
namespace {

int g_argc = 1;
char g_arg0[] = "outgoing_calls_test";
char* g_argv[] = {g_arg0, nullptr};

// Runs `at_pre_run` once the loop is about to run, and `at_post_shutdown` once the threads and the
// pool are gone; the test quits the loop itself.
class Delegate : public OstlerMainLoop::Delegate {
 public:
  std::function<void()> at_pre_run;
  std::function<void()> at_post_shutdown = [] {};
  void PreRun() override {
    // Nothing in these tests takes more than a few seconds; a loop left running fails them.
    QTimer::singleShot(20000, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
    at_pre_run();
  }
  void PostShutdown() override { at_post_shutdown(); }
};

// Quits the loop once it runs (a quit before it runs would be lost).
void QuitSoon() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void RunLoop(Delegate& delegate) {
  OstlerMainLoop loop(&delegate, g_argc, g_argv);
  EXPECT_EQ(loop.Run(), 0);
}

OutgoingCalls::Result Failed(const QString& why) {
  OutgoingCalls::Result result;
  result.why = why;
  return result;
}

TEST(OutgoingCalls, TheCallRunsOnThePoolAndItsReplyOnTheStartingThread) {
  Delegate delegate;
  OutgoingCalls calls;
  std::atomic<bool> call_on_ui{true};
  bool reply_on_ui = false;
  QVariant answered;
  delegate.at_pre_run = [&] {
    const bool started = calls.Start(
        [&] {
          call_on_ui = OstlerThread::IsCurrentThread(OstlerThread::UI);
          OutgoingCalls::Result result;
          result.ok = true;
          result.value = 7u;
          return result;
        },
        QCoreApplication::instance(),
        [&](const OutgoingCalls::Result& result) {
          reply_on_ui = OstlerThread::IsCurrentThread(OstlerThread::UI);
          answered = result.value;
          QCoreApplication::exit(0);
        });
    EXPECT_TRUE(started);
  };
  RunLoop(delegate);
  EXPECT_FALSE(call_on_ui.load());
  EXPECT_TRUE(reply_on_ui);
  EXPECT_EQ(answered.toUInt(), 7u);
  EXPECT_TRUE(calls.Wait(0));
  EXPECT_EQ(calls.TakeUnreportedFailure(), QString());  // it did not fail
}

TEST(OutgoingCalls, WaitGivesUpWhileACallRunsAndSeesItEnd) {
  Delegate delegate;
  OutgoingCalls calls;
  std::atomic<bool> release{false};
  delegate.at_pre_run = [&] {
    ASSERT_TRUE(calls.Start(
        [&] {
          while (!release.load()) QThread::msleep(5);
          return OutgoingCalls::Result{true, {}, {}};
        },
        QCoreApplication::instance(), [](const OutgoingCalls::Result&) {}));
    EXPECT_FALSE(calls.Wait(100));
    release = true;
    EXPECT_TRUE(calls.Wait(10000));
    QuitSoon();
  };
  RunLoop(delegate);
}

// A program that ends: the reply of a failed call whose owner is gone never runs, so its failure is
// kept to be named, once. A failure whose reply ran was named there and is not kept.
TEST(OutgoingCalls, AFailureIsKeptOnlyWhileItsReplyHasNotRun) {
  Delegate delegate;
  OutgoingCalls calls;
  QString replied;
  delegate.at_pre_run = [&] {
    auto* gone = new QObject;
    ASSERT_TRUE(calls.Start([] { return Failed("the peer is down"); }, gone,
                            [&](const OutgoingCalls::Result&) { replied = "gone"; }));
    delete gone;
    ASSERT_TRUE(calls.Wait(10000));
    EXPECT_EQ(calls.TakeUnreportedFailure(), "the peer is down");
    EXPECT_EQ(calls.TakeUnreportedFailure(), QString());

    ASSERT_TRUE(calls.Start([] { return Failed("refused"); }, QCoreApplication::instance(),
                            [&](const OutgoingCalls::Result& result) {
                              replied = result.why;
                              QCoreApplication::exit(0);
                            }));
  };
  RunLoop(delegate);
  EXPECT_EQ(replied, "refused");
  EXPECT_EQ(calls.TakeUnreportedFailure(), QString());
}

TEST(OutgoingCalls, NothingStartsOnceThePoolIsShutDown) {
  Delegate delegate;
  OutgoingCalls calls;
  bool started = true;
  bool ran = false;
  delegate.at_pre_run = [] { QuitSoon(); };
  delegate.at_post_shutdown = [&] {
    started = calls.Start(
        [&] {
          ran = true;
          return OutgoingCalls::Result{true, {}, {}};
        },
        nullptr, [](const OutgoingCalls::Result&) {});
  };
  RunLoop(delegate);
  EXPECT_FALSE(started);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(calls.Wait(0));  // nothing is counted as out
}

}  // namespace
}  // namespace quillet
