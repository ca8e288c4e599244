// MainWindow's login, server load and restart, with the restart cool-down, the confirm button's
// count-down and the operation-result message.
#include "base/ostler_thread.h"
#include "gui/main_window.h"
#include "gui/features/remembered_serial.h"
#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/skin_images.h"
#include "gui/toolkit/text_ids.h"
#include "service/server_load.h"
#include "service/text_ids.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace quillet {
namespace {

// Text ids for the restart confirm button and for the refresh button's idle and working states.
constexpr char kRestartTextId[] = "res_restart";
constexpr char kRefreshTextId[] = "res_refresh";
constexpr char kRefreshingTextId[] = "res_refresh_ing";
// The status row's second colour: 1B1A18 at 4 % opacity.
const QColor kStatusRowBottom(0x1B, 0x1A, 0x18, 0x0A);

// The load's colour arrives as 0xAARRGGBB, the same layout as QRgb, so the cast keeps its alpha.
QColor FromArgb(quint32 argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }

}  // namespace

void MainWindow::OnConfirmClick() {
  // The field and the button stay disabled, with the busy strip shown, until the answer comes. On
  // success the session's serial is remembered, the server page shows and its load is read. On
  // failure the outcome shows and focus returns to the field.
  token_edit_->setEnabled(false);
  confirm_button_->setEnabled(false);
  SetBusyStrip(true);
  session_->SetSerial(Serial());
  session_->LogIn(BindWeak(this, [this](const ActionOutcome& outcome) {
    token_edit_->setEnabled(true);
    confirm_button_->setEnabled(true);
    SetBusyStrip(false);
    if (outcome.ok()) {
      remembered_serial_->OnLoginSucceeded(session_->serial());
      content_tab_->setCurrentIndex(1);
      RefreshServerMemory();
      return;
    }
    ShowActionOutcome(outcome);
    token_edit_->setFocus();
  }));
}

void MainWindow::RefreshServerMemory() {
  refresh_memory_button_->setEnabled(false);
  SetTextId(refresh_memory_button_, QString::fromLatin1(kRefreshingTextId));
  // The button gets its refresh text back either way; a failed read shows the level for
  // kMissingMemoryPercent in place of a percent.
  session_->ReadLoad(BindWeak(this, [this](const ActionOutcome& outcome, int percent) {
    refresh_memory_button_->setEnabled(true);
    SetTextId(refresh_memory_button_, QString::fromLatin1(kRefreshTextId));
    ShowServerLoad(outcome.ok() ? percent : kMissingMemoryPercent);
  }));
}

void MainWindow::ShowServerLoad(int percent) {
  const ServerLoad load = ServerLoadFor(percent);
  const QColor colour = FromArgb(load.argb);
  // The row's colours change only when the row exists.
  if (server_status_row_) {
    server_status_row_->SetBkColor2(kStatusRowBottom);
    server_status_row_->SetBkColor(colour);
  }
  // The level's icon in the label's top-left 17 x 16 pixels; the label's left padding keeps the
  // text clear of it.
  server_status_label_->setProperty("levelIcon", load.icon_file);
  server_status_label_->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,255);")
                                          .arg(colour.red())
                                          .arg(colour.green())
                                          .arg(colour.blue()));
  // A message with a number is resolved and set as literal text; otherwise its id goes through
  // SetTextId.
  if (load.message.number)
    SetLiteralText(server_status_label_,
                   load.message.Resolve([](const QString& id) { return LanguageText(id); }));
  else
    SetTextId(server_status_label_, load.message.text_id);
  // The full text also as a tool tip, in case a language's text is wider than the row allows.
  server_status_label_->setToolTip(server_status_label_->text());
  // The icon label is created once, centred vertically in the status label, and later calls find
  // it by name; in a 30 px high label it sits at y = (30 - 16) / 2 = 7.
  if (auto* icon = server_status_label_->findChild<QLabel*>(QStringLiteral("status_icon"))) {
    icon->setPixmap(SkinPixmap(load.icon_file, QSize(17, 16), devicePixelRatioF()));
  } else {
    auto* created = new QLabel(server_status_label_);
    created->setObjectName(QStringLiteral("status_icon"));
    created->setGeometry(0, (server_status_label_->height() - 16) / 2, 17, 16);
    created->setPixmap(SkinPixmap(load.icon_file, QSize(17, 16), devicePixelRatioF()));
    created->show();
  }
}

void MainWindow::OnClickReboot() {
  // The cool-down is checked before the question is asked, so a refused restart never opens the
  // pop-up; the question is the restart tip, and the button reads res_restart.
  if (!CheckRestartCooldown()) return;
  ShowConfirmation(QString::fromLatin1(text_ids::kServerRestartTip),
                   QString::fromLatin1(kRestartTextId), [this] { RebootServer(); });
}

void MainWindow::RebootServer() {
  // The server stays shown as busy for the whole restart, and the outcome shows whether it
  // succeeded or failed.
  SetServerBusy(true);
  session_->Restart(BindWeak(this, [this](const ActionOutcome& outcome) {
    SetServerBusy(false);
    ShowActionOutcome(outcome);
  }));
}

bool MainWindow::CheckRestartCooldown() {
  const ActionOutcome cooling = session_->CheckCooldown();
  if (cooling.ok()) return true;
  ShowActionOutcome(cooling);
  return false;
}

// The value, the done action and the first label are all set before the timer starts, so the
// button shows the full count at once.
void MainWindow::StartCountDownTextTimer(int count, std::function<void()> done) {
  count_down_value_ = count;
  count_down_done_ = std::move(done);
  SetLiteralText(ok_button_, QStringLiteral("%1(%2)")
                                 .arg(LanguageText(ok_button_->property("userData").toString()))
                                 .arg(count_down_value_));
  count_down_timer_.start();
}

// The result of a server operation shown as a toast, with either the success or the failure text
// id.
void MainWindow::ShowOperationResult(bool ok) {
  ShowFloatingText(
      QString::fromLatin1(ok ? text_ids::kOpServerSuccess : text_ids::kOpServerFailed));
}

}  // namespace quillet
