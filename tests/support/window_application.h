// The one QApplication of a window test program: made on first use with the built-in skin, the
// start-up language the program's start sets ("zh_cn") and the test thread registered as the UI
// thread, so that the real main window can be created, posted to and answered. Header-only for
// the window tests (they link the gui layer); UI (test) thread.
#pragma once

#include "base/ostler_thread.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"

#include <QApplication>
#include <QThread>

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

}  // namespace quillet::test
