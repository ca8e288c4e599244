// What every window test program needs: the one QApplication, made on first use with the built-in
// skin, the start-up language the program's start sets ("zh_cn") and the test thread registered as
// the UI thread, so that the real main window can be created, posted to and answered; the window's
// controls by name; a short-paced bounded wait; and the service address pointed at the supplier
// emulator. Header-only for the window tests (they link the gui layer); UI (test) thread.
#pragma once

#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"
#include "support/bounded_wait.h"
#include "support/supplier_emulator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillet::test {

inline QApplication& WindowApplication() {
  static int argc = 1;
  static char name[] = "quillet_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    auto* created = new QApplication(argc, argv);
    SetSkinArchive(EmbeddedSkinArchive());
    CurrentLanguage().SetName("zh_cn");
    new OstlerThreadImpl(OstlerThread::UI, QThread::currentThread());
    return created;
  }();
  return *application;
}

// The control of `window` named `name`; a missing one fails the test.
template <typename Control = QWidget>
Control* FindControl(const QWidget* window, const char* name) {
  auto* control = window->findChild<Control*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// The text a label or button named `name` shows; empty for other controls.
inline QString ControlText(const QWidget* window, const char* name) {
  QWidget* control = FindControl(window, name);
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QString();
}

// The window's own timers and replies run between polls, so the pace is short.
inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 10000) {
  return WaitFor(condition, timeout_ms, /*poll_ms=*/2);
}

// Lets everything the window has set going run to its end: its posted events, tasks on the worker
// threads that run, and service calls on the blocking pool with their replies, three hand-offs
// deep. A check that something did not happen follows this, never a fixed sleep.
inline void SettleTasks() {
  for (int round = 0; round < 3; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (int id : {OstlerThread::FILE, OstlerThread::IO, OstlerThread::DOWNLOAD}) {
      auto answered = std::make_shared<bool>(false);
      if (OstlerThread::PostTaskAndReply(
              id, QUILLET_FROM_HERE, [] {}, [answered] { *answered = true; })) {
        EXPECT_TRUE(WaitUntil([answered] { return *answered; }));
      }
    }
    EXPECT_TRUE(OstlerThread::WaitForPoolIdle(30000));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// The window's service calls go to `emulator`.
inline void PointServiceAt(const SupplierEmulator& emulator) {
  AppConfig config;
  config.base_url_override = emulator.base_url();
  AppConfig::Set(config);
}

}  // namespace quillet::test
