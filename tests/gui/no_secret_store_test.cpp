// The real window without any secret store (the session bus address leads nowhere): the remember
// check is disabled with a tool tip that says why, and login works as before. Offscreen, against
// the supplier emulator. UI (test) thread.
#include "gui/main_window.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace quillet {
namespace {

TEST(WindowWithoutSecretStore, RememberCheckIsDisabledAndLoginWorks) {
  test::WindowApplication();
  test::SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  test::PointServiceAt(emulator);
  QTemporaryDir record;
  MainWindow::Options options;
  options.restart_record_file = record.filePath("last-restart");
  MainWindow window(options);
  ASSERT_TRUE(window.Create());
  window.show();

  auto* check = test::FindControl<QAbstractButton>(&window, "remember_serial_check");
  ASSERT_TRUE(test::WaitUntil([&] { return !check->toolTip().isEmpty(); }));
  EXPECT_FALSE(check->isEnabled());
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(check->toolTip().startsWith(
      "The desktop's secret store cannot be reached, so the serial cannot be remembered: "))
      << check->toolTip().toStdString();
  auto* field = test::FindControl<QLineEdit>(&window, "token_edit");
  EXPECT_TRUE(field->text().isEmpty());

  QTest::keyClicks(field, emulator.serial());
  QTest::keyClick(field, Qt::Key_Return);
  auto* pages = test::FindControl<QStackedWidget>(&window, "content_tab");
  ASSERT_TRUE(test::WaitUntil([&] { return pages->currentIndex() == 1; }));
  EXPECT_FALSE(test::FindControl(&window, "forget_serial_button")->isVisible());
}

}  // namespace
}  // namespace quillet
