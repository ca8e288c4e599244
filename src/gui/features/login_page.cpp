/*
 * Wires the layout's serial field, Login button and purchase button to the session. Login stays
 * disabled while the field is empty. A click locks the field and the button and shows the busy
 * strip until the session's answer.
 */
#include "gui/features/login_page.h"

#include "actions/server_session.h"
#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "platform/open_url.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace quillet {

LoginPage::LoginPage(ServerSession& session, WindowViews& views, QWidget* layout)
    : QObject(layout),
      session_(session),
      views_(views),
      serial_field_(LayoutControl<QLineEdit>(layout, QStringLiteral("token_edit"))),
      login_button_(LayoutControl<QAbstractButton>(layout, QStringLiteral("confirm_button"))) {
  // Nothing typed yet, so nothing to log in with.
  login_button_->setEnabled(false);
  Subscribe(login_button_, QStringLiteral("click"), [this] { OnConfirmClick(); });
  Subscribe(LayoutControl(layout, QStringLiteral("charge_button")), QStringLiteral("click"),
            [] { OpenUrl(AppConfig::Get().purchase_url); });
  Subscribe(serial_field_, QStringLiteral("textchanged"),
            [this] { login_button_->setEnabled(!serial_field_->text().isEmpty()); });
  // Enter in the serial field logs in, as the Login button would.
  connect(serial_field_, &QLineEdit::returnPressed, this, [this] {
    // Enter acts only when the button is enabled, that is with text in the field and no login
    // under way.
    if (login_button_->isEnabled()) login_button_->click();
  });
}

QString LoginPage::Serial() const { return serial_field_->text().trimmed(); }

void LoginPage::OnConfirmClick() {
  serial_field_->setEnabled(false);
  login_button_->setEnabled(false);
  views_.ShowBusy(BusyView::kStrip, true);
  session_.SetSerial(Serial());
  // The answer is bound to this page through BindWeak.
  session_.LogIn(BindWeak(this, [this](const ActionOutcome& outcome) {
    serial_field_->setEnabled(true);
    login_button_->setEnabled(true);
    views_.ShowBusy(BusyView::kStrip, false);
    if (outcome.ok()) {
      // The server page shows before loggedIn is emitted.
      views_.ShowPage(FramePage::kServer);
      emit loggedIn(session_.serial());
      return;
    }
    // On failure the field is unlocked again, the outcome shows, and focus returns for a retry.
    views_.ShowOutcome(outcome);
    serial_field_->setFocus();
  }));
}

}  // namespace quillet
