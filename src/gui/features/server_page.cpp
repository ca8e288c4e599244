/*
 * Runs the server page's status row and restart button through the ServerSession. A refresh click
 * disables and relabels the button while ReadLoad runs. Its callback, bound through BindWeak to
 * this page, restores the button and passes the percent (or kMissingMemoryPercent on failure) to
 * ShowServerLoad, which takes colour, icon and message from ServerLoadFor. A reboot click passes
 * ReadyForServerAction, then a confirmation whose accept runs RebootServer. When a GameRestart is
 * set and chosen there, it replaces the plain session restart.
 */
#include "gui/features/server_page.h"

#include "actions/server_session.h"
#include "base/ostler_thread.h"
#include "gui/features/game_restart.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/skin_images.h"
#include "gui/toolkit/text_ids.h"
#include "service/server_load.h"
#include "service/text_ids.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QLabel>

namespace quillet {
namespace {

constexpr char kRestartTextId[] = "res_restart";
constexpr char kRefreshTextId[] = "res_refresh";
constexpr char kRefreshingTextId[] = "res_refresh_ing";
// The status row's second colour: 1B1A18 at 4 % opacity.
const QColor kStatusRowBottom(0x1B, 0x1A, 0x18, 0x0A);
const QSize kIconSize(17, 16);

// The load's argb is packed as 0xAARRGGBB, the layout QRgb uses, so fromRgba keeps the alpha; the
// label's stylesheet below uses only the RGB parts, at full opacity.
QColor FromArgb(quint32 argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }

}  // namespace

// The page is parented to `layout` and finds its controls there by name; only status_row_ is
// checked for null, so the layout must hold the refresh button and the status label.
ServerPage::ServerPage(ServerSession& session, WindowViews& views, QWidget* layout)
    : QObject(layout),
      session_(session),
      views_(views),
      refresh_button_(
          LayoutControl<QAbstractButton>(layout, QStringLiteral("refresh_memory_button"))),
      status_label_(LayoutControl<QLabel>(layout, QStringLiteral("server_status_label"))),
      status_row_(LayoutControl<GradientRow>(layout, QStringLiteral("server_status_row"))) {
  Subscribe(refresh_button_, QStringLiteral("click"), [this] { RefreshServerMemory(); });
  Subscribe(LayoutControl(layout, QStringLiteral("reboot_btn")), QStringLiteral("click"),
            [this] { OnClickReboot(); });
}

void ServerPage::RefreshServerMemory() {
  // Disabled until the callback runs, so a second read cannot start while one is outstanding; the
  // callback re-enables it whatever the outcome.
  refresh_button_->setEnabled(false);
  SetTextId(refresh_button_, QString::fromLatin1(kRefreshingTextId));
  session_.ReadLoad(BindWeak(this, [this](const ActionOutcome& outcome, int percent) {
    refresh_button_->setEnabled(true);
    SetTextId(refresh_button_, QString::fromLatin1(kRefreshTextId));
    // A failed read shows the "unknown" level rather than leaving the previous percent on screen.
    ShowServerLoad(outcome.ok() ? percent : kMissingMemoryPercent);
  }));
}

void ServerPage::ShowServerLoad(int percent) {
  const ServerLoad load = ServerLoadFor(percent);
  const QColor colour = FromArgb(load.argb);
  if (status_row_) {
    status_row_->SetBkColor2(kStatusRowBottom);
    status_row_->SetBkColor(colour);
  }
  // The level's icon in the label's top-left 17 x 16 pixels; the label's left padding keeps the
  // text clear of it.
  status_label_->setProperty("levelIcon", load.icon_file);
  status_label_->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,255);")
                                   .arg(colour.red())
                                   .arg(colour.green())
                                   .arg(colour.blue()));
  // A message with a number is resolved to literal text now, in the current language; only a
  // message without one is set by its text id.
  if (load.message.number)
    SetLiteralText(status_label_,
                   load.message.Resolve([](const QString& id) { return LanguageText(id); }));
  else
    SetTextId(status_label_, load.message.text_id);
  // The full text also as a tool tip, in case a language's text is wider than the row allows.
  status_label_->setToolTip(status_label_->text());
  // The icon child is made on the first call and reused after; its vertical centre is computed
  // from the label's height at that time, e.g. a 30 px label puts it at y = (30 - 16) / 2 = 7.
  auto* icon = status_label_->findChild<QLabel*>(QStringLiteral("status_icon"));
  if (!icon) {
    icon = new QLabel(status_label_);
    icon->setObjectName(QStringLiteral("status_icon"));
    icon->setGeometry(0, (status_label_->height() - kIconSize.height()) / 2, kIconSize.width(),
                      kIconSize.height());
    icon->show();
  }
  // Drawn at the label's device pixel ratio so the icon stays sharp on high-density screens.
  icon->setPixmap(SkinPixmap(load.icon_file, kIconSize, status_label_->devicePixelRatioF()));
}

void ServerPage::OnClickReboot() {
  // Returns without a confirmation when the session is not ready, such as during the cool-down the
  // header names.
  if (!ReadyForServerAction(session_, views_)) return;
  Confirmation confirmation(QString::fromLatin1(text_ids::kServerRestartTip),
                            QString::fromLatin1(kRestartTextId), [this] { RebootServer(); });
  // The warned-restart panel is offered only when a GameRestart has been set.
  if (game_restart_) confirmation.panel = game_restart_->OfferPanel();
  views_.Confirm(confirmation);
}

void ServerPage::RebootServer() {
  // If the warned restart was chosen in the confirmation's panel, it runs instead of the session
  // restart.
  if (game_restart_ && game_restart_->chosen()) return game_restart_->Start();
  // The busy view of kind kServerCall covers the window until the restart call completes.
  session_.Restart(BusyUntilDone(views_, BusyView::kServerCall, this));
}

}  // namespace quillet
