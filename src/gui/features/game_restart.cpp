/*
 * Builds two widgets on the window and drives a WarnedRestart through them: an offer card that the
 * restart's confirmation shows, and a countdown bar at the window's foot. OfferPanel must run for
 * a confirmation before chosen() can be true, and Start reads the countdown left selected in that
 * card. Once Start has created the run, the run's note and skipped signals feed the bar's text and
 * the skipped_ list, and Tick counts seconds_left_ down on the game's second. The session's
 * actionFinished marks the outcome as announced while a run exists. Finish takes the run's
 * outcome, hides the bar, ends the busy state, shows what the session did not already show, and
 * releases the run.
 */
#include "gui/features/game_restart.h"

#include "actions/server_session.h"
#include "base/app_config.h"
#include "game/restart_countdown.h"
#include "game/warned_restart.h"
#include "gui/features/game_link_state.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/text_ids.h"
#include "service/user_message.h"
#include "skin/language_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet {
namespace {

// The countdown lengths in seconds, in the order the combo lists them. OfferPanel does not reset
// the selection, so the first entry, 60, holds only until the owner picks another; a later
// confirmation keeps that pick.
constexpr int kCountdownChoices[] = {60, 300, 600};
// The bar lies where the busy strip does, at the window's foot.
const QRect kBarPlace(0, 652, 596, 48);

// Looks the id up in the language table and fills its placeholders from `values` in order.
QString Text(const char* id, const QStringList& values = {}) {
  return FillStringPlaceholders(LanguageText(QString::fromLatin1(id)), values);
}

}  // namespace

GameRestart::GameRestart(ServerSession& session, WindowViews& views, GameLinkState& link,
                         QWidget* layout)
    : QObject(layout), session_(session), views_(views), link_(link) {
  offer_ = new QFrame(layout);
  offer_->setObjectName(QStringLiteral("game_restart_offer"));
  offer_->setProperty("skinStyle", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(offer_);
  rows->setContentsMargins(16, 12, 16, 12);
  online_ = new QLabel(offer_);
  online_->setObjectName(QStringLiteral("game_restart_online"));
  online_->setProperty("skinStyle", QStringLiteral("body"));
  online_->setTextFormat(Qt::PlainText);
  warn_check_ = new QCheckBox(offer_);
  warn_check_->setObjectName(QStringLiteral("game_warn_check"));
  warn_check_->setProperty("skinStyle", QStringLiteral("setting_check"));
  SetTextId(warn_check_, QStringLiteral("res_game_warn_first"));
  countdown_choice_ = new QComboBox(offer_);
  countdown_choice_->setObjectName(QStringLiteral("game_countdown_choice"));
  countdown_choice_->setProperty("skinStyle", QStringLiteral("dropdown_style"));
  // Each entry's data is its length in seconds, which Start reads back through currentData().
  for (int seconds : kCountdownChoices)
    countdown_choice_->addItem(Text("res_game_countdown", {TimeLeftText(seconds)}), seconds);
  // Unchecking the box greys out the countdown length, since without the warning it has no use.
  connect(warn_check_, &QCheckBox::toggled, countdown_choice_, &QWidget::setEnabled);
  rows->addWidget(online_);
  rows->addWidget(warn_check_);
  rows->addWidget(countdown_choice_);
  offer_->hide();

  bar_ = new QFrame(layout);
  bar_->setObjectName(QStringLiteral("game_countdown_bar"));
  bar_->setProperty("skinStyle", QStringLiteral("strip"));
  bar_->setGeometry(kBarPlace);
  auto* line = new QHBoxLayout(bar_);
  line->setContentsMargins(24, 6, 24, 6);
  bar_text_ = new QLabel(bar_);
  bar_text_->setObjectName(QStringLiteral("game_countdown_text"));
  bar_text_->setProperty("skinStyle", QStringLiteral("help_line"));
  bar_text_->setTextFormat(Qt::PlainText);
  bar_text_->setWordWrap(true);
  bar_time_ = new QLabel(bar_);
  bar_time_->setObjectName(QStringLiteral("game_countdown_time"));
  bar_time_->setTextFormat(Qt::PlainText);
  cancel_button_ = new QPushButton(bar_);
  cancel_button_->setObjectName(QStringLiteral("game_countdown_cancel"));
  cancel_button_->setProperty("skinStyle", QStringLiteral("small"));
  cancel_button_->setFixedSize(76, 30);
  SetTextId(cancel_button_, QStringLiteral("res_cancel"));
  line->addWidget(bar_text_, 1);
  line->addWidget(bar_time_);
  line->addWidget(cancel_button_);
  bar_->hide();
  // Ignored without a run or once the restart itself is under way. The button is disabled so the
  // session is asked to cancel only once per run.
  connect(cancel_button_, &QAbstractButton::clicked, this, [this] {
    if (!run_ || run_->restarting()) return;
    cancel_button_->setEnabled(false);
    SetTextId(bar_text_, QStringLiteral("res_game_cancelling"));
    session_.Cancel();
  });
  connect(&tick_, &QTimer::timeout, this, &GameRestart::Tick);
  // Any action the session finishes while a run exists counts as announced by the session, so
  // Finish does not show its outcome a second time.
  connect(&session_, &ServerSession::actionFinished, this, [this] {
    if (run_) announced_ = true;
  });
}

QWidget* GameRestart::OfferPanel() {
  // Cleared first, so a refusal below (a run already going, or no client for the link) leaves
  // chosen() false.
  offered_ = false;
  if (running() || !link_.client()) return nullptr;
  offered_ = true;
  SetLiteralText(online_, link_.OnlineNowText());
  // Each offer starts with the warning checked and the length enabled, whatever the last
  // confirmation left.
  warn_check_->setChecked(true);
  countdown_choice_->setEnabled(true);
  return offer_;
}

bool GameRestart::chosen() const { return offered_ && warn_check_->isChecked(); }

void GameRestart::Start() {
  if (running()) return;
  WarnedRestartPlan plan;
  plan.countdown_seconds = countdown_choice_->currentData().toInt();
  // The countdown runs on the game's clock length from the config, so a "second" here is
  // game_second_ms milliseconds.
  plan.second_ms = AppConfig::Get().game_second_ms;
  run_ = new WarnedRestart(session_, link_.client(), plan, this);
  connect(run_, &WarnedRestart::note, this, [this](const QString& line) {
    qInfo().noquote() << "Warned restart:" << line;
    SetLiteralText(bar_text_, line);
  });
  skipped_.clear();
  connect(run_, &WarnedRestart::skipped, this, [this](const QString& line) {
    // The same line reported twice is kept once.
    if (!skipped_.contains(line)) skipped_ << line;
  });
  announced_ = false;
  // Tick runs once at once, so the bar opens on the full time. With 60 chosen it shows 60 and
  // leaves 59, and each timer tick then shows the next figure.
  seconds_left_ = plan.countdown_seconds;
  SetTextId(bar_text_, QStringLiteral("res_game_reading_link"));
  cancel_button_->setEnabled(true);
  Tick();
  tick_.start(plan.second_ms);
  views_.ShowBusy(BusyView::kServerCall, true);
  bar_->show();
  bar_->raise();
  run_->Start([this](const ActionOutcome& outcome) { Finish(outcome); });
}

void GameRestart::Tick() {
  // Once the run is restarting, Cancel stays disabled, even if it was enabled again.
  if (run_ && run_->restarting()) cancel_button_->setEnabled(false);
  SetLiteralText(bar_time_, Text("res_game_restart_in", {TimeLeftText(seconds_left_)}));
  // Stops at zero; the bar then keeps showing zero until Finish hides it.
  if (seconds_left_ > 0) --seconds_left_;
}

void GameRestart::Finish(const ActionOutcome& outcome) {
  tick_.stop();
  bar_->hide();
  views_.ShowBusy(BusyView::kServerCall, false);
  // With skipped steps, the outcome's text and each skipped line go into one toast. That toast
  // shows even when the session announced the outcome, so the skipped steps are still said.
  if (!skipped_.isEmpty()) {
    // What could not run stays said after the bar has gone: a second line under the outcome.
    const QString shown =
        outcome.message.Resolve([](const QString& id) { return LanguageText(id); });
    views_.ShowToast(UserMessage::FromServer(shown + QLatin1Char('\n') + skipped_.join(u'\n')));
  } else if (!announced_) {
    views_.ShowOutcome(outcome);
  }
  // deleteLater rather than delete, since Finish runs from inside the run's own callback. Clearing
  // run_ makes running() false at once.
  if (run_) run_->deleteLater();
  run_.clear();
}

}  // namespace quillet
