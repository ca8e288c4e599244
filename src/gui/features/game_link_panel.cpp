/*
 * Builds a card on the server page for linking to the game. It holds a form with address, password
 * and a link button, a part showing the game's status and players, and unlink and close buttons.
 * What the card shows comes from GameLinkState: its changed signal runs Show, which switches
 * between the form and the linked part, fills the texts, retitles the header's link button and
 * re-places the card. A timer calls Refresh only while linked, with the window shown and not
 * minimized and the server page current. The window's show, hide and state changes and page
 * switches re-check these conditions. A link needs a parsed address and a password unless one is
 * stored locally; an internet host is confirmed first.
 */
#include "gui/features/game_link_panel.h"

#include "base/app_config.h"
#include "game/game_address.h"
#include "gui/features/game_link_state.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "service/user_message.h"
#include "skin/language_table.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillet {
namespace {

constexpr char kLink[] = "game_link_button";
constexpr char kPage[] = "server_page";
constexpr char kPages[] = "content_tab";
// The index of the server page in "content_tab"; refreshing runs only while that page is current.
constexpr int kServerPageIndex = 1;
// Where the panel sits on the server page: above the links, over the settings' lower part.
constexpr int kLeft = 32;
constexpr int kWidth = 532;
// The card's bottom edge stays at this y; Place makes the card grow upward to fit its content.
constexpr int kBottom = 598;

// Fills the language text's placeholders with `values`, in order.
QString Text(const char* id, const QStringList& values = {}) {
  return FillStringPlaceholders(LanguageText(QString::fromLatin1(id)), values);
}

QString Known(bool known, const QString& value) { return known ? value : Text("res_game_unknown"); }

// The player count is the game's own count when it reports one, otherwise the number of listed
// players. No players metric, 3 listed and a maximum of 32 give "3/32"; an unknown maximum shows
// "?".
QString PlayersNow(const GameMetrics& metrics, int listed) {
  const int players = metrics.players.value_or(listed);
  return QStringLiteral("%1/%2").arg(players).arg(
      metrics.max_players ? QString::number(*metrics.max_players) : QStringLiteral("?"));
}

QString StatusText(const GameStatus& status) {
  const GameMetrics& m = status.metrics;
  QString uptime;
  // Whole hours and leftover minutes: 7380 seconds give 7380 / 3600 = 2 h and (7380 % 3600) / 60 =
  // 3 min. With no uptime the text stays empty and Known shows the unknown text instead.
  if (m.uptime_seconds)
    uptime = QStringLiteral("%1 h %2 min")
                 .arg(*m.uptime_seconds / 3600)
                 .arg((*m.uptime_seconds % 3600) / 60);
  return Text("res_game_status",
              {Known(!status.info.version.isEmpty(), status.info.version),
               PlayersNow(m, static_cast<int>(status.players.size())),
               Known(m.fps.has_value(), QString::number(m.fps.value_or(0), 'f', 0)),
               Known(m.uptime_seconds.has_value(), uptime),
               Known(m.days.has_value(), QString::number(m.days.value_or(0)))});
}

QString PlayerText(const GamePlayer& player) {
  const QString name = player.name.isEmpty() ? QStringLiteral("?") : player.name;
  // A player still loading shows only name and platform; a missing level or ping below shows "?",
  // and the ping is rounded to a whole number.
  if (player.loading) return Text("res_game_player_loading", {name, player.platform});
  return Text(
      "res_game_player",
      {name, player.level ? QString::number(*player.level) : QStringLiteral("?"), player.platform,
       player.ping ? QString::number(qRound(*player.ping)) : QStringLiteral("?")});
}

template <typename Control>
Control* Made(QWidget* parent, const char* name, const char* style) {
  auto* control = new Control(parent);
  control->setObjectName(QLatin1String(name));
  control->setProperty("skinStyle", QLatin1String(style));
  return control;
}

}  // namespace

GameLinkPanel::GameLinkPanel(GameLinkState& link, WindowViews& views, QWidget* layout)
    : QObject(layout), link_(link), views_(views), window_(layout) {
  page_ = LayoutControl(layout, QLatin1String(kPage));
  pages_ = LayoutControl<QStackedWidget>(layout, QLatin1String(kPages));
  link_button_ = LayoutControl<QAbstractButton>(layout, QLatin1String(kLink));
  // Without the page or the header button no card is made; panel_ stays null, and Show and Place
  // return early.
  if (!page_ || !link_button_) return;
  panel_ = Made<QFrame>(page_, "game_panel", "card");
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(16, 12, 16, 12);
  rows->setSpacing(6);
  auto* title = Made<QLabel>(panel_, "game_panel_title", "group_title");
  SetTextId(title, QStringLiteral("res_game_link"));
  rows->addWidget(title);

  link_form_ = new QWidget(panel_);
  auto* form = new QVBoxLayout(link_form_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(6);
  auto* hint = Made<QLabel>(link_form_, "game_address_hint", "hint");
  hint->setWordWrap(true);
  SetTextId(hint, QStringLiteral("res_game_address_hint"));
  form->addWidget(hint);
  auto* fields = new QHBoxLayout;
  address_edit_ = Made<QLineEdit>(link_form_, "game_address_edit", "field");
  address_edit_->setPlaceholderText(QStringLiteral("192.168.1.20:8212"));
  address_edit_->setFixedHeight(36);
  password_edit_ = Made<QLineEdit>(link_form_, "game_password_edit", "field");
  password_edit_->setEchoMode(QLineEdit::Password);
  password_edit_->setFixedHeight(36);
  SetPlaceholderTextId(password_edit_, QStringLiteral("res_game_password"));
  confirm_button_ = Made<QPushButton>(link_form_, "game_link_confirm", "small");
  confirm_button_->setFixedSize(76, 36);
  SetTextId(confirm_button_, QStringLiteral("res_game_link_now"));
  fields->addWidget(address_edit_, 3);
  fields->addWidget(password_edit_, 2);
  fields->addWidget(confirm_button_);
  form->addLayout(fields);
  password_hint_ = Made<QLabel>(link_form_, "game_password_hint", "hint");
  password_hint_->setWordWrap(true);
  // Shown in place of the password field when a password is already stored locally; Show switches
  // between the two.
  SetTextId(password_hint_, QStringLiteral("res_game_password_local"));
  form->addWidget(password_hint_);
  error_ = Made<QLabel>(link_form_, "game_link_error", "help_line");
  error_->setWordWrap(true);
  // Plain text, because the error can carry the parser's reason or the game's refusal.
  error_->setTextFormat(Qt::PlainText);
  form->addWidget(error_);
  rows->addWidget(link_form_);

  linked_part_ = new QWidget(panel_);
  auto* linked = new QVBoxLayout(linked_part_);
  linked->setContentsMargins(0, 0, 0, 0);
  linked->setSpacing(6);
  status_text_ = Made<QLabel>(linked_part_, "game_status_text", "body");
  status_text_->setTextFormat(Qt::PlainText);
  status_text_->setWordWrap(true);
  players_text_ = Made<QLabel>(linked_part_, "game_players_text", "help_line");
  players_text_->setTextFormat(Qt::PlainText);
  linked->addWidget(status_text_);
  linked->addWidget(players_text_);
  rows->addWidget(linked_part_);

  auto* buttons = new QHBoxLayout;
  auto* unlink = Made<QPushButton>(panel_, "game_unlink_button", "link");
  SetTextId(unlink, QStringLiteral("res_game_unlink"));
  auto* close = Made<QPushButton>(panel_, "game_panel_close", "link");
  SetTextId(close, QStringLiteral("res_notify_close"));
  buttons->addWidget(unlink, 0, Qt::AlignLeft);
  buttons->addStretch();
  buttons->addWidget(close, 0, Qt::AlignRight);
  rows->addLayout(buttons);
  panel_->hide();

  connect(confirm_button_, &QAbstractButton::clicked, this, &GameLinkPanel::OnClickLink);
  // Enter in either field links the same as the button.
  connect(password_edit_, &QLineEdit::returnPressed, this, &GameLinkPanel::OnClickLink);
  connect(address_edit_, &QLineEdit::returnPressed, this, &GameLinkPanel::OnClickLink);
  connect(unlink, &QAbstractButton::clicked, this, &GameLinkPanel::OnClickUnlink);
  connect(close, &QAbstractButton::clicked, panel_, &QWidget::hide);
  // The header button toggles the card: a visible card hides, a hidden one opens and is reloaded.
  Subscribe(link_button_, QStringLiteral("click"), [this] {
    if (panel_->isVisible()) return panel_->hide();
    Open();
  });
  connect(&link_, &GameLinkState::changed, this, &GameLinkPanel::Show);
  // The interval is counted in game seconds of game_second_ms milliseconds each.
  refresh_timer_.setInterval(kRefreshSeconds * AppConfig::Get().game_second_ms);
  connect(&refresh_timer_, &QTimer::timeout, &link_, &GameLinkState::Refresh);
  // The window's show, hide and state changes reach eventFilter, which re-checks whether to
  // refresh.
  window_->installEventFilter(this);
  if (pages_) connect(pages_, &QStackedWidget::currentChanged, this, &GameLinkPanel::UpdateRefresh);
  Show();
}

void GameLinkPanel::Open() {
  // Show runs right after Load so the card reflects the loaded state, and Refresh then asks the
  // game for a new status.
  link_.Load();
  Show();
  panel_->show();
  panel_->raise();
  // Focus goes to the address only when the form shows, that is, when there is no usable client.
  if (link_form_->isVisible()) address_edit_->setFocus();
  link_.Refresh();
}

void GameLinkPanel::OnClickLink() {
  // While a link attempt is running, further clicks and Enter presses are ignored.
  if (linking_) return;
  GameAddress address;
  QString why;
  // When already linked and the address field is left empty, the stored address is used, so only
  // the password has to be typed again.
  const QString text = link_.linked() && address_edit_->text().trimmed().isEmpty()
                           ? link_.address()->ToText()
                           : address_edit_->text();
  if (!ParseGameAddress(text, link_.default_port(), &address, &why)) {
    SetLiteralText(error_, why);
    return Place();
  }
  // A password is required unless one is stored locally.
  if (!link_.local_password() && password_edit_->text().isEmpty()) {
    SetTextId(error_, QStringLiteral("res_game_no_password"));
    return Place();
  }
  const QString password = password_edit_->text();
  // Any host not reached over the internet links at once; an internet host needs a confirmation
  // that names it.
  if (ReachOf(address.host) != AddressReach::kInternet) return LinkTo(text, password);
  Confirmation question(QStringLiteral("res_game_internet"), QStringLiteral("res_game_link_anyway"),
                        [this, text, password] { LinkTo(text, password); });
  question.lines = Text("res_game_internet", {address.host});
  views_.Confirm(question);
}

void GameLinkPanel::LinkTo(const QString& address_text, const QString& password) {
  GameAddress address;
  QString why;
  // The text is parsed again because the confirmation passes on text, not the parsed address; it
  // parsed already in OnClickLink.
  if (!ParseGameAddress(address_text, link_.default_port(), &address, &why)) return;
  // The link button stays off until the answer arrives and clears linking_.
  linking_ = true;
  confirm_button_->setEnabled(false);
  error_->clear();
  // An empty refusal means linked: both fields are cleared, so the typed password does not stay in
  // the edit.
  link_.Link(address, password, [this](const QString& refusal) {
    linking_ = false;
    confirm_button_->setEnabled(true);
    if (!refusal.isEmpty()) {
      SetLiteralText(error_, Text("res_game_not_linked", {refusal}));
      return Place();
    }
    password_edit_->clear();
    address_edit_->clear();
    views_.ShowToastText(QStringLiteral("res_game_linked"));
  });
}

void GameLinkPanel::OnClickUnlink() {
  QString why;
  if (!link_.Unlink(&why))
    return views_.ShowToast(UserMessage::FromServer(Text("res_game_unlink_failed", {why})));
  views_.ShowToastText(QStringLiteral("res_game_unlinked"));
}

void GameLinkPanel::Show() {
  if (!panel_) return;
  // The form shows whenever there is no usable client, even while linked; the linked part shows
  // whenever a link exists.
  const bool usable = link_.client().has_value();
  link_form_->setVisible(!usable);
  linked_part_->setVisible(link_.linked());
  panel_->findChild<QWidget*>(QStringLiteral("game_unlink_button"))->setVisible(link_.linked());
  password_edit_->setVisible(!link_.local_password());
  password_hint_->setVisible(link_.local_password());
  // Linked but without a client: the stored address is put in the field, so a new link only needs
  // the password.
  if (link_.linked() && !usable) SetLiteralText(address_edit_, link_.address()->ToText());
  // The header button reads "link" when unlinked or still reading, "no answer" when the status
  // failed, and otherwise the player count.
  if (!link_.linked()) {
    SetTextId(link_button_, QStringLiteral("res_game_link"));
  } else if (!link_.read()) {
    SetLiteralText(status_text_, Text("res_game_reading", {link_.address()->ToText()}));
    players_text_->clear();
    SetTextId(link_button_, QStringLiteral("res_game_link"));
  } else if (!link_.status().ok()) {
    SetLiteralText(status_text_, link_.StatusProblem());
    players_text_->clear();
    SetTextId(link_button_, QStringLiteral("res_game_no_answer"));
  } else {
    const GameStatus& status = link_.status();
    SetLiteralText(status_text_, StatusText(status));
    QStringList lines;
    for (const GamePlayer& player : status.players) lines << PlayerText(player);
    // An empty player list shows the "nobody" text instead of nothing.
    SetLiteralText(players_text_, lines.isEmpty() ? Text("res_game_nobody") : lines.join(u'\n'));
    SetLiteralText(link_button_,
                   Text("res_game_summary",
                        {PlayersNow(status.metrics, static_cast<int>(status.players.size()))}));
  }
  // Place comes after the texts change, because the card's height follows them.
  Place();
  UpdateRefresh();
}

void GameLinkPanel::Place() {
  if (!panel_) return;
  panel_->adjustSize();
  // The height after adjustSize sets the top: a card 200 high sits from y 398 to 598.
  const int height = panel_->sizeHint().height();
  panel_->setGeometry(kLeft, kBottom - height, kWidth, height);
}

void GameLinkPanel::UpdateRefresh() {
  // A missing page stack counts as the server page, so only the link and the window decide.
  const bool open = link_.linked() && window_->isVisible() && !window_->isMinimized() &&
                    (!pages_ || pages_->currentIndex() == kServerPageIndex);
  // Nothing is done when the timer already matches, so a running timer is not restarted.
  if (open == refresh_timer_.isActive()) return;
  if (!open) return refresh_timer_.stop();
  refresh_timer_.start();
  // Refreshes at once on start, so the status does not wait a full interval.
  link_.Refresh();
}

bool GameLinkPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                             event->type() == QEvent::WindowStateChange))
    UpdateRefresh();
  return QObject::eventFilter(watched, event);
}

}  // namespace quillet
