// The window program's frame on the real loop, offscreen: the window shows as "MainWindow" at
// 596 x 700, the close button ends the loop and the workers stop, and an exception escaping an
// event handler is logged while the program goes on.
#include "base/logging.h"
#include "base/logging_application.h"
#include "base/ostler_main_loop.h"
#include "base/ostler_thread.h"
#include "gui/main_window.h"
#include "gui/process_starter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillet {
namespace {

// Kept at namespace scope because QApplication holds on to argc and argv by reference, so they
// must outlive every application the tests create.
int g_argc = 1;
char g_arg0[] = "process_frame_test";
char* g_argv[] = {g_arg0, nullptr};

// After the frame's own PreRun, a 50 ms timer records the window's size and title, then clicks the
// close button only once a task has gone through the FILE worker, which shows that worker ran
// before the close.
class ClickCloseStarter : public ProcessStarter {
 public:
  ClickCloseStarter() : ProcessStarter(nullptr) {}
  QSize shown_size;
  QString shown_title;
  bool file_thread_ran_before_close = false;

  void PreRun() override {
    ProcessStarter::PreRun();
    QTimer::singleShot(50, [this] {
      QWidget* window = main_window();
      if (!window) return;  // no window: the test's checks of the size and title fail
      shown_size = window->size();
      shown_title = window->windowTitle();
      // The task itself is empty: its reply, which sets the flag and clicks close, runs only after
      // the FILE worker has run it.
      OstlerThread::PostTaskAndReply(
          OstlerThread::FILE, QUILLET_FROM_HERE, [] {},
          [this] {
            file_thread_ran_before_close = true;
            if (auto* close = main_window()->findChild<QAbstractButton*>("closebtn"))
              close->click();
          });
    });
  }
};

TEST(ProcessFrame, CloseButtonEndsTheLoopAndStopsTheWorkers) {
  ClickCloseStarter starter;
  {
    OstlerMainLoop loop(&starter, g_argc, g_argv);
    EXPECT_EQ(loop.Run(), 0);
  }
  EXPECT_EQ(starter.shown_size, QSize(MainWindow::kWidth, MainWindow::kHeight));
  EXPECT_EQ(starter.shown_title, "MainWindow");
  EXPECT_TRUE(starter.file_thread_ran_before_close);
  EXPECT_FALSE(OstlerThread::PostTask(OstlerThread::FILE, QUILLET_FROM_HERE, [] {}));
  EXPECT_FALSE(OstlerThread::PostTask(OstlerThread::UI, QUILLET_FROM_HERE, [] {}));
}

// Throws a std::runtime_error for User and an int for User + 1, so that both the message line and
// the unknown-exception line reach the log; all other events go to QObject.
class Throwing : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("handler broke");
    if (event->type() == QEvent::User + 1) throw 42;
    return QObject::event(event);
  }
};

TEST(ProcessFrame, EscapingExceptionsAreLoggedAndTheLoopGoesOn) {
  QTemporaryDir dir;
  const QString log = dir.filePath("uitool.log");
  InitLogging(log, QString());
  {
    LoggingApplication<QApplication> application(g_argc, g_argv);
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    bool went_on = false;
    // Fires after the two posted events have been handled, so went_on being set means exec kept
    // running through both throws.
    QTimer::singleShot(20, [&] {
      went_on = true;
      QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(went_on);
  }
  ShutdownLogging();
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains(":ERROR:")) << text.constData();
  EXPECT_TRUE(text.contains("Main Thread caught exception: handler broke"));
  EXPECT_TRUE(text.contains("Main Thread caught unknown exception."));
}

}  // namespace
}  // namespace quillet
