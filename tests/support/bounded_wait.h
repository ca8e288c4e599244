// A bounded wait for tests: polls a condition until it holds or a time limit passed, so that a
// broken test fails instead of hanging. Runs on the calling (test) thread; when a Qt application
// exists, the thread's pending events are handled between polls, so that replies and timers of
// the thread itself can make the condition true.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace quillet::test {

// True as soon as `condition` holds; false once `timeout_ms` passed without it. Sleeps `poll_ms`
// between polls.
inline bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 20000,
                    int poll_ms = 25) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeout_ms) return false;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(static_cast<unsigned long>(poll_ms));
  }
  return true;
}

}  // namespace quillet::test
