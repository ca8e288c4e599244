// Test helper: makes the test thread the registered UI thread with a Qt event loop, so that
// requests can be posted from it and their replies arrive on it. Test thread only.
#pragma once

#include "base/ostler_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace quillet::test {

class RequestLoop {
 public:
  RequestLoop() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "tests";
      static char* argv[] = {name, nullptr};
      static QCoreApplication* application = new QCoreApplication(argc, argv);
      (void)application;
    }
    ui_ = std::make_unique<OstlerThreadImpl>(OstlerThread::UI, QThread::currentThread());
  }

  // Runs the loop until `done` is true. The guard only keeps a broken test from hanging forever.
  bool RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(60000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    poll.start(5);
    if (!done()) loop.exec();
    return done();
  }

 private:
  std::unique_ptr<OstlerThreadImpl> ui_;
};

// Collects log records while alive.
class LogCapture {
 public:
  LogCapture() {
    Snapshot();
    {
      QMutexLocker locker(&Lock());
      Records().clear();
    }
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  QStringList Snapshot() const {
    QMutexLocker locker(&Lock());
    return Records();
  }
  bool Contains(const QString& text) const { return Snapshot().contains(text); }
  bool AnyContains(const QString& part) const {
    for (const QString& record : Snapshot())
      if (record.contains(part)) return true;
    return false;
  }
  QString All() const { return Snapshot().join(QLatin1Char('\n')); }

 private:
  static QMutex& Lock() {
    static QMutex lock;
    return lock;
  }
  static QStringList& Records() {
    static QStringList records;
    return records;
  }
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker locker(&Lock());
    Records().append(text);
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace quillet::test
