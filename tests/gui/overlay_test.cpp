// The real main window, offscreen, against the local supplier emulator: while an overlay is shown
// (the confirmation pop-up, the busy layer, a save-game page, overlays marked in code) keys,
// Tab and clicks reach nothing beneath it; under the busy strip the disabled page takes no input;
// the close button stays on top and closes the window from any state; a confirmation without a
// count-down ends an earlier one; a server's message is shown as plain text; Alt+F4 closes the
// window. Input goes through the window's platform window, as the display would deliver it.
#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "gui/main_window.h"
#include "gui/toolkit/modal_overlays.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"
#include "support/bounded_wait.h"
#include "support/logged_in_window.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

using test::WaitUntil;

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::PointServiceAt(emulator_);
    OpenWindow();
  }

  void OpenWindow() {
    window_.reset();
    MainWindow::Options options;
    options.base.link_to_host = false;
    options.wall_clock = [this] { return now_; };
    options.restart_record_file = restart_record_.filePath(QStringLiteral("last-restart"));
    options.count_down_tick_ms = 30;
    options.toast_duration_ms = 60000;  // a toast stays until the test has read it
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // As the owner finds it: painted, with the rest built after the first paint.
    ASSERT_TRUE(WaitUntil([this] { return window_->build_complete(); }));
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  // A key as the display delivers it: to the window's focus widget.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window_->windowHandle(), key, modifiers);
  }

  // A click at the centre of `target` as the display delivers it: to whatever lies on top there.
  void ClickOver(QWidget* target) {
    const QPoint at = target->mapTo(window_.get(), target->rect().center());
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }

  bool FocusWithin(const QWidget* container) const {
    const QWidget* focus = window_->focusWidget();
    return focus && (focus == container || container->isAncestorOf(focus));
  }

  void LogIn() { test::LogIn(window_.get(), emulator_.serial()); }

  int CountRequests(const QString& endpoint) const {
    int count = 0;
    for (const auto& entry : emulator_.Journal())
      if (entry.endpoint == endpoint) ++count;
    return count;
  }

  SupplierEmulator emulator_;
  qint64 now_ = 1'700'000'000;
  QTemporaryDir restart_record_;  // this test's own record of the last restart
  std::unique_ptr<MainWindow> window_;
};

// A sheet with two buttons that covers `parent`, made an overlay in code and shown.
QWidget* MarkedSheet(QWidget* parent) {
  auto* sheet = new QFrame(parent);
  sheet->setObjectName("test_sheet");
  sheet->setGeometry(parent->rect());
  for (int i = 0; i < 2; ++i) new QPushButton(QString("sheet %1").arg(i), sheet);
  ModalOverlays::Mark(sheet);
  sheet->show();
  return sheet;
}

// Each case shows its overlays and returns the one that must be on top.
struct OverlayCase {
  const char* name;
  std::function<QWidget*(OverlayTest*, MainWindow*)> show;
};

TEST_F(OverlayTest, NothingBeneathAnOverlayTakesKeysTabOrClicks) {
  LogIn();
  auto* reboot = Find<QAbstractButton>("reboot_btn");
  auto* custom = Find<QAbstractButton>("mode_custom_option");
  auto* pages = Find<QStackedWidget>("config_tab");
  int reboot_clicks = 0;
  QObject::connect(reboot, &QAbstractButton::clicked, [&] { ++reboot_clicks; });
  int confirmed = 0;
  auto confirmation = [&confirmed](MainWindow* window) {
    window->ShowConfirmation("res_save_config_tip", "res_config_now",
                             [&confirmed] { ++confirmed; });
    return window->findChild<QWidget*>("popwarning_layout");
  };
  const OverlayCase cases[] = {
      {"confirmation pop-up", [&](OverlayTest*, MainWindow* w) { return confirmation(w); }},
      {"busy layer",
       [](OverlayTest*, MainWindow* w) {
         w->ShowCommonLoading(true);
         return w->findChild<QWidget*>("common_loading");
       }},
      {"save-game page",
       [](OverlayTest*, MainWindow* w) {
         w->findChild<QAbstractButton*>("save_setting_button")->click();
         return w->findChild<QWidget*>("save_setting_host");
       }},
      {"busy layer over the pop-up",
       [&](OverlayTest*, MainWindow* w) {
         confirmation(w);
         w->ShowCommonLoading(true);
         return w->findChild<QWidget*>("common_loading");
       }},
      {"overlay marked in code over the window",
       [](OverlayTest*, MainWindow* w) { return MarkedSheet(w); }},
      {"overlay marked in code over the server page",
       [](OverlayTest*, MainWindow* w) {
         return MarkedSheet(w->findChild<QWidget*>("server_page"));
       }},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    reboot->setFocus();
    QWidget* overlay = c.show(this, window_.get());
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(window_->overlays()->TopOverlay(), overlay);
    EXPECT_TRUE(FocusWithin(overlay));

    // Tab and Shift+Tab stay inside the overlay.
    for (int i = 0; i < 6; ++i) {
      Press(Qt::Key_Tab);
      EXPECT_TRUE(FocusWithin(overlay)) << "Tab " << i;
    }
    for (int i = 0; i < 3; ++i) {
      Press(Qt::Key_Tab, Qt::ShiftModifier);
      EXPECT_TRUE(FocusWithin(overlay)) << "Shift+Tab " << i;
    }

    // Focus forced onto a control beneath: its keys are dropped, and the focus goes back (where
    // Enter, like Space, would press the overlay's focused button: so each key is pressed while
    // the focus is still beneath).
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      reboot->setFocus();
      Press(key);
    }
    EXPECT_TRUE(WaitUntil([&] { return FocusWithin(overlay); }));

    // Clicks where the controls beneath lie, and even clicks sent to them directly.
    ClickOver(reboot);
    ClickOver(custom);
    QTest::mouseClick(reboot, Qt::LeftButton);
    QTest::mouseClick(custom, Qt::LeftButton);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(reboot_clicks, 0);

    // Esc belongs to the top overlay: with the busy layer above, the pop-up stays.
    const bool popup_shown = Find("popwarning_layout")->isVisible();
    if (overlay != Find("popwarning_layout")) {
      Press(Qt::Key_Escape);
      EXPECT_EQ(Find("popwarning_layout")->isVisible(), popup_shown);
    }

    // Everything hidden again: the focus is back where it was.
    window_->ShowCommonLoading(false);
    if (popup_shown) Find<QAbstractButton>("cancel_button")->click();
    Find("save_setting_host")->hide();
    delete window_->findChild<QWidget*>("test_sheet");
    EXPECT_EQ(window_->overlays()->TopOverlay(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return window_->focusWidget() == reboot; }));
  }
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(CountRequests("ServerReboot"), 0);

  // The same keys and clicks do reach the page when no overlay is shown.
  Press(Qt::Key_Space);
  EXPECT_EQ(reboot_clicks, 1);
  EXPECT_TRUE(Find("popwarning_layout")->isVisible());
  Find<QAbstractButton>("cancel_button")->click();
  ClickOver(custom);
  EXPECT_EQ(pages->currentIndex(), 3);
}

TEST_F(OverlayTest, UnderTheBusyStripTheDisabledPageTakesNoInput) {
  LogIn();
  emulator_.SetFault("ServerReboot", Fault::Delay(1500));
  auto* reboot = Find<QAbstractButton>("reboot_btn");
  ClickOver(reboot);
  ASSERT_TRUE(Find("popwarning_layout")->isVisible());
  ClickOver(Find("ok_button"));
  ASSERT_TRUE(Find("loading_layout_v")->isVisible());
  ASSERT_FALSE(Find("content_tab")->isEnabled());

  int reboot_clicks = 0;
  QObject::connect(reboot, &QAbstractButton::clicked, [&] { ++reboot_clicks; });
  ClickOver(reboot);
  ClickOver(Find("mode_custom_option"));
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) Press(key);
  EXPECT_EQ(reboot_clicks, 0);
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  EXPECT_EQ(Find<QStackedWidget>("config_tab")->currentIndex(), 0);

  ASSERT_TRUE(WaitUntil([&] { return Find("content_tab")->isEnabled(); }));
  EXPECT_EQ(CountRequests("ServerReboot"), 1);
}

TEST_F(OverlayTest, CloseButtonStaysOnTopAndClosesTheWindowFromAnyState) {
  const OverlayCase cases[] = {
      {"no overlay", [](OverlayTest*, MainWindow*) { return static_cast<QWidget*>(nullptr); }},
      {"confirmation pop-up",
       [](OverlayTest*, MainWindow* w) {
         w->ShowConfirmation(
             "res_save_config_tip", "res_config_now", [] {}, 3);
         return w->findChild<QWidget*>("popwarning_layout");
       }},
      {"busy layer",
       [](OverlayTest*, MainWindow* w) {
         w->ShowCommonLoading(true);
         return w->findChild<QWidget*>("common_loading");
       }},
      {"rollback page over the busy layer",
       [](OverlayTest*, MainWindow* w) {
         w->ShowCommonLoading(true);
         auto* page = w->findChild<QWidget*>("rollback_host");
         page->raise();
         page->show();
         return page;
       }},
      {"pop-up after a toast",
       [](OverlayTest*, MainWindow* w) {
         w->ShowFloatingText(QString("res_err_server_conn"));
         w->ShowConfirmation("res_save_config_tip", "res_config_now", [] {});
         return w->findChild<QWidget*>("popwarning_layout");
       }},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow();
    QWidget* overlay = c.show(this, window_.get());
    if (overlay) {
      ASSERT_TRUE(overlay->isVisible());
    }
    auto* close = Find<QAbstractButton>("closebtn");
    const QPoint centre = close->mapTo(window_.get(), close->rect().center());
    EXPECT_EQ(window_->childAt(centre), close);
    ClickOver(close);
    EXPECT_FALSE(window_->isVisible());
  }
}

TEST_F(OverlayTest, ConfirmationWithoutCountDownEndsAnEarlierCountDown) {
  auto* ok = Find<QAbstractButton>("ok_button");
  for (const char* closer : {"close_warning", "cancel_button"}) {
    SCOPED_TRACE(closer);
    window_->ShowConfirmation(
        "res_delete_save_warning_text", "res_clean_now", [] {}, 3);
    ASSERT_EQ(ok->text(), "Clean up now(3)");
    ASSERT_FALSE(ok->isEnabled());
    ClickOver(Find(closer));
    ASSERT_FALSE(Find("popwarning_layout")->isVisible());

    window_->OnClickReboot();  // the restart's pop-up has no count-down
    ASSERT_TRUE(Find("popwarning_layout")->isVisible());
    EXPECT_FALSE(window_->count_down_timer().isActive());
    EXPECT_EQ(ok->text(), "Restart");
    EXPECT_TRUE(ok->isEnabled());
    // No count-down runs that could change the button (checked above): it keeps its own text.
    test::SettleTasks();
    EXPECT_EQ(ok->text(), "Restart");
    EXPECT_TRUE(ok->isEnabled());
    Find<QAbstractButton>("cancel_button")->click();
  }
  EXPECT_EQ(CountRequests("ServerReboot"), 0);
}

TEST_F(OverlayTest, ServerMessagesAreShownAsPlainText) {
  auto* toast = Find<QLabel>("floating_text");
  for (const QString& message :
       {QString("<b>x</b>"), QString("<i>a</i> &amp; <br>b"), QString("<a href='x'>y</a>")}) {
    SCOPED_TRACE(message.toStdString());
    emulator_.SetFault("TokenVerify", Fault::ErrorCommon(403, message));
    auto* edit = Find<QLineEdit>("token_edit");
    edit->clear();
    QTest::keyClicks(edit, "serial");
    Find<QAbstractButton>("confirm_button")->click();
    ASSERT_TRUE(WaitUntil([&] { return toast->isVisible() && toast->text() == message; }));
    EXPECT_EQ(toast->textFormat(), Qt::PlainText);
    // Markup would be measured without its tags; the literal text is wider than its bold "x".
    const int literal = QFontMetrics(toast->font()).horizontalAdvance(message);
    EXPECT_GE(toast->sizeHint().width(), literal);
    toast->hide();
  }
  window_->ShowConfirmation("res_save_config_tip", "res_config_now", [] {});
  EXPECT_EQ(Find<QLabel>("warning_text")->textFormat(), Qt::PlainText);
}

TEST_F(OverlayTest, AltF4ClosesTheWindowFromAnyState) {
  const OverlayCase cases[] = {
      {"no overlay", [](OverlayTest*, MainWindow*) { return static_cast<QWidget*>(nullptr); }},
      {"confirmation pop-up",
       [](OverlayTest*, MainWindow* w) {
         w->ShowConfirmation("res_save_config_tip", "res_config_now", [] {});
         return w->findChild<QWidget*>("popwarning_layout");
       }},
      {"busy layer",
       [](OverlayTest*, MainWindow* w) {
         w->ShowCommonLoading(true);
         return w->findChild<QWidget*>("common_loading");
       }},
  };
  for (const OverlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow();
    c.show(this, window_.get());
    Press(Qt::Key_F4);  // F4 alone does nothing
    ASSERT_TRUE(window_->isVisible());
    Press(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window_->isVisible());
  }
}

}  // namespace
}  // namespace quillet
