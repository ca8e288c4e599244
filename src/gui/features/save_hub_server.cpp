// The save hub's flows on the server's saves: the rollback page with the supplier's list and the
// rollback call, and the deletion of every server save. UI thread.
#include "actions/server_session.h"
#include "base/ostler_thread.h"
#include "gui/features/game_save_offer.h"
#include "gui/features/save_hub.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "saves/save_name_time.h"
#include "service/text_ids.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillet {
namespace {

constexpr char kConfirm[] = "res_confirm";
constexpr char kCleanNow[] = "res_clean_now";
constexpr char kSaveNewest[] = "res_save_newest";
constexpr char kOptionGroup[] = "check_option";
constexpr int kCountDownSeconds = 3;
constexpr int kOptionHeight = 20;
constexpr int kOptionWidth = 258;
constexpr int kItemSpacing = 10;
constexpr int kEmptyLabelHeight = 140;

QString Id(const char* id) { return QString::fromLatin1(id); }

}  // namespace

void SaveHub::FetchServerSaves() {
  if (!ReadyForServerAction(session_, views_)) return;
  views_.ShowBusy(BusyView::kLayer, true);
  session_.ListSaves(
      BindWeak(this, [this](const ActionOutcome& outcome, const QList<SavedGameInfo>& saves) {
        views_.ShowBusy(BusyView::kLayer, false);
        if (outcome.ok())
          ShowRollbackPage(saves);
        else
          views_.ShowOutcome(outcome);
      }));
}

void SaveHub::ShowRollbackPage(const QList<SavedGameInfo>& saves) {
  for (const char* name : {"cancel_rollback_button", "cancel_rollback_button2"})
    Subscribe(LayoutControl(layout_, QString::fromLatin1(name)), QStringLiteral("click"),
              [this] { rollback_host_->hide(); });
  ShowPage(rollback_host_);
  choose_roolback_button_->setEnabled(false);

  // The list is rebuilt on every showing: the old entries go with the old list widget.
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("rollback_item_list"));
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kItemSpacing);
  // In the window first, so that the entries take the skin's style as they are made.
  rollback_item_host_->setWidget(list);  // deletes the previous list
  delete rollback_options_;
  rollback_options_ = new QButtonGroup(this);
  rollback_options_->setObjectName(QString::fromLatin1(kOptionGroup));
  rollback_options_->setExclusive(true);

  QList<QString> names;
  for (const SavedGameInfo& save : saves) names << save.saved_game_name;
  const int newest = NewestSaveIndex(names);
  for (qsizetype i = 0; i < saves.size(); ++i)
    layout->addWidget(AddRollbackEntry(list, saves[i], i == newest));
  if (saves.isEmpty()) {
    auto* empty = new QLabel(list);
    empty->setObjectName(QStringLiteral("rollback_empty_label"));
    SetTextId(empty, Id(text_ids::kNoSaveToSelect));
    empty->setAlignment(Qt::AlignCenter);
    empty->setFixedHeight(kEmptyLabelHeight);
    empty->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    layout->addWidget(empty);
  }
  layout->addStretch(1);

  for (QAbstractButton* option : rollback_options_->buttons())
    Subscribe(option, QStringLiteral("selectchanged"),
              [this] { choose_roolback_button_->setEnabled(true); });
  Subscribe(choose_roolback_button_, QStringLiteral("click"), [this] {
    rollback_host_->hide();
    ShowRollbackWarningPage();
  });
  // The keyboard starts at the first save that can be chosen (Space chooses it).
  for (QAbstractButton* option : rollback_options_->buttons()) {
    if (!option->isEnabled()) continue;
    option->setFocus(Qt::OtherFocusReason);
    break;
  }
}

QWidget* SaveHub::AddRollbackEntry(QWidget* list, const SavedGameInfo& save, bool newest) {
  auto* row = new QWidget(list);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* option = new QRadioButton(row);
  option->setFixedSize(kOptionWidth, kOptionHeight);
  option->setCursor(Qt::PointingHandCursor);
  option->setProperty("group", QString::fromLatin1(kOptionGroup));
  option->setProperty("userData", save.saved_game_pwd);
  option->setProperty("skinStyle", QString::fromLatin1(kOptionGroup));
  // A server's name is shown as it is (a radio button's text is never markup), elided to fit in
  // the style sheet's font beside the mark.
  option->ensurePolished();
  const QString elided = option->fontMetrics().elidedText(save.saved_game_name, Qt::ElideRight,
                                                          kOptionWidth - 18 - 20);
  SetLiteralText(option, elided);
  option->setToolTip(save.saved_game_name);
  // A save without an id cannot be asked for: it is shown, but cannot be chosen.
  option->setEnabled(!save.saved_game_pwd.isEmpty());
  rollback_options_->addButton(option);
  layout->addWidget(option);

  if (const auto made = SaveTimeFromName(save.saved_game_name)) {
    auto* time = new QLabel(row);
    time->setObjectName(QStringLiteral("save_time_label"));
    time->setProperty("skinStyle", QStringLiteral("save_time"));
    time->setProperty("newest", newest);
    time->setTextFormat(Qt::PlainText);
    QString text = made->toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (newest) text += QStringLiteral(" \u00b7 ") + LanguageText(Id(kSaveNewest));
    SetLiteralText(time, text);
    layout->addWidget(time);
  }
  layout->addStretch(1);
  return row;
}

void SaveHub::ShowRollbackWarningPage() {
  Confirmation question(
      Id(text_ids::kRollbackWarning), Id(kConfirm), [this] { RollbackServerSave(); },
      kCountDownSeconds);
  if (save_offer_) question.panel = save_offer_->Panel();
  views_.Confirm(std::move(question));
}

void SaveHub::RollbackServerSave() {
  QAbstractButton* chosen = rollback_options_ ? rollback_options_->checkedButton() : nullptr;
  const QString pwd = chosen ? chosen->property("userData").toString() : QString();
  if (pwd.isEmpty()) {
    qWarning() << "Rollback without a chosen save or with an empty save id; nothing is sent";
    return;
  }
  SendOffered(
      save_offer_, [this, pwd](ServerSession::Done done) { session_.Rollback(pwd, done); },
      BusyUntilDone(views_, BusyView::kLayer, this));
}

void SaveHub::ShowDeleteWarningPage() {
  if (!ReadyForServerAction(session_, views_)) return;
  views_.Confirm(Confirmation(
      Id(text_ids::kDeleteSaveWarning), Id(kCleanNow), [this] { CleanRemoteFiles(); },
      kCountDownSeconds));
}

void SaveHub::CleanRemoteFiles() {
  session_.DeleteSaves(BusyUntilDone(views_, BusyView::kServerCall, this));
}

}  // namespace quillet
