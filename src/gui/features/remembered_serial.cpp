/*
 * Keeps the remember check, the forget button and the login field in step with the platform's
 * SerialStore. The constructor finds both controls by name in the layout, leaves the check
 * disabled and the button hidden, and Start() must then be called. The Recall answer goes through
 * ShowStore to enable the check, and may fill a still empty field with the masked serial.
 * OnLoginSucceeded stores a serial only while the store is available and the check is on; Forget
 * removes it. The availability flag and its reason are kept so that Retranslate can rebuild the
 * tool tip after a language switch.
 */
#include "gui/features/remembered_serial.h"

#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "platform/serial_store.h"
#include "service/user_message.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace quillet {
namespace {

constexpr char kRememberCheck[] = "remember_serial_check";
constexpr char kForgetButton[] = "forget_serial_button";
constexpr char kNoStoreTextId[] = "res_no_secret_store";
constexpr char kRememberFailedTextId[] = "res_remember_failed";
constexpr char kForgottenTextId[] = "res_serial_forgotten";

}  // namespace

RememberedSerial::RememberedSerial(WindowViews& views, QWidget* layout, QLineEdit* serial_field)
    : QObject(layout),
      views_(views),
      serial_field_(serial_field),
      remember_check_(LayoutControl<QAbstractButton>(layout, QLatin1String(kRememberCheck))),
      forget_button_(LayoutControl<QAbstractButton>(layout, QLatin1String(kForgetButton))) {
  // Until the store has answered, nothing can be remembered or forgotten.
  remember_check_->setEnabled(false);
  // The button appears only once a serial is known to be stored, that is when Recall or Remember
  // answers kDone.
  forget_button_->hide();
  Subscribe(forget_button_, QStringLiteral("click"), [this] { Forget(); });
  // A remembered serial stays masked; a field emptied by the owner shows what is typed again.
  connect(serial_field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) serial_field_->setEchoMode(QLineEdit::Normal);
  });
}

void RememberedSerial::Start() {
  SerialStore::Recall(this, [this](const SerialStore::Answer& answer) {
    // ShowStore runs on every answer, a failed one too, so the check's state and tool tip follow
    // the store even when no serial comes back.
    ShowStore(answer.store_available(), answer.error);
    if (answer.result != SerialStore::Result::kDone) return;
    remember_check_->setChecked(true);
    forget_button_->show();
    // Only an untouched field is filled: the owner may have started typing meanwhile.
    if (!serial_field_->text().isEmpty()) return;
    serial_field_->setEchoMode(QLineEdit::Password);
    serial_field_->setText(answer.serial);
    serial_field_->setFocus();
  });
}

void RememberedSerial::ShowStore(bool available, const QString& why) {
  store_available_ = available;
  // The reason is cleared whenever the store is there, so Retranslate never shows an earlier one.
  unavailable_reason_ = available ? QString() : why;
  remember_check_->setEnabled(available);
  // With the check off, OnLoginSucceeded returns before calling the store.
  if (!available) remember_check_->setChecked(false);
  Retranslate();
}

void RememberedSerial::Retranslate() {
  remember_check_->setToolTip(
      store_available_ ? QString()
                       : FillStringPlaceholders(LanguageText(QLatin1String(kNoStoreTextId)),
                                                {unavailable_reason_}));
}

void RememberedSerial::OnLoginSucceeded(const QString& serial) {
  if (!store_available_ || !remember_check_->isChecked()) return;
  SerialStore::Remember(serial, this, [this](const SerialStore::Answer& answer) {
    if (answer.result == SerialStore::Result::kDone) {
      forget_button_->show();
      return;
    }
    views_.ShowToast(UserMessage::FromServer(FillStringPlaceholders(
        LanguageText(QLatin1String(kRememberFailedTextId)), {answer.error})));
  });
}

void RememberedSerial::Forget() {
  // Disabled while the request runs so that a second click cannot start another Forget; every
  // answer enables it again.
  forget_button_->setEnabled(false);
  SerialStore::Forget(this, [this](const SerialStore::Answer& answer) {
    forget_button_->setEnabled(true);
    // Only kUnavailable is treated as a failure; every other result hides the button and clears
    // the check.
    if (answer.result == SerialStore::Result::kUnavailable) {
      views_.ShowToast(UserMessage::FromServer(
          FillStringPlaceholders(LanguageText(QLatin1String(kNoStoreTextId)), {answer.error})));
      return;
    }
    forget_button_->hide();
    remember_check_->setChecked(false);
    views_.ShowToastText(QString::fromLatin1(kForgottenTextId));
  });
}

}  // namespace quillet
