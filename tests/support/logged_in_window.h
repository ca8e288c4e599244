// The window tests' way in: the real main window logged in as the owner does it, by typing the
// serial into the login field and clicking Login, then waiting for the server page with the
// server's load read. Header-only for the window tests (they link the gui layer); UI (test)
// thread, after WindowApplication().
#pragma once

#include "support/window_application.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quillet::test {

// Replaces what the login field of `window` holds with `serial` (real key presses), clicks Login
// and waits until the server page shows with the load's answer on it and nothing loading. A
// fatal failure of the calling test when the page does not come; call it inside
// ASSERT_NO_FATAL_FAILURE when the test must stop there.
inline void LogIn(QWidget* window, const QString& serial) {
  auto* edit = FindControl<QLineEdit>(window, "token_edit");
  auto* login = FindControl<QAbstractButton>(window, "confirm_button");
  ASSERT_TRUE(edit && login);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, serial);
  ASSERT_EQ(edit->text(), serial);
  ASSERT_TRUE(login->isVisible() && login->isEnabled());
  QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return FindControl<QStackedWidget>(window, "content_tab")->currentIndex() == 1 &&
               !ControlText(window, "server_status_label").isEmpty() &&
               !FindControl(window, "loading_layout_v")->isVisible();
      },
      20000))
      << "the server page did not come after logging in";
}

}  // namespace quillet::test
