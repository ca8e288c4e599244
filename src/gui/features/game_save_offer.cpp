// "Save the world first" in a confirmation; see game_save_offer.h. UI thread.
#include "gui/features/game_save_offer.h"

#include "gui/features/game_link_state.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/text_ids.h"

#include <QCheckBox>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace quillet {

GameSaveOffer::GameSaveOffer(GameLinkState& link, WindowViews& views, QObject* parent)
    : QObject(parent), link_(link), views_(views) {
  // The box has no parent. The destroyed handler deletes it only if it was never placed under
  // another widget, which then owns it.
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("game_save_offer_box"));
  connect(this, &QObject::destroyed, box_, [box = QPointer<QWidget>(box_)] {
    if (box && !box->parent()) delete box;
  });
  rows_ = new QVBoxLayout(box_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(6);
  offer_ = new QFrame(box_);
  offer_->setObjectName(QStringLiteral("game_save_offer"));
  offer_->setProperty("skinStyle", QStringLiteral("card"));
  auto* lines = new QVBoxLayout(offer_);
  lines->setContentsMargins(16, 8, 16, 8);
  online_ = new QLabel(offer_);
  online_->setObjectName(QStringLiteral("game_save_online"));
  online_->setProperty("skinStyle", QStringLiteral("body"));
  online_->setTextFormat(Qt::PlainText);
  save_check_ = new QCheckBox(offer_);
  save_check_->setObjectName(QStringLiteral("game_save_first_check"));
  save_check_->setProperty("skinStyle", QStringLiteral("setting_check"));
  SetTextId(save_check_, QStringLiteral("res_game_save_first"));
  lines->addWidget(online_);
  lines->addWidget(save_check_);
  rows_->addWidget(offer_);
}

QWidget* GameSaveOffer::Panel(QWidget* beside) {
  // A different `beside` from an earlier confirmation is taken out of the rows, so the box never
  // stacks two.
  if (beside_ && beside_ != beside && beside_->parent() == box_) rows_->removeWidget(beside_);
  beside_ = beside;
  // Offered only while the last reading answered. Otherwise `beside` comes back unchanged, and
  // chosen() stays false.
  offered_ = link_.working();
  if (!offered_) return beside;
  SetLiteralText(online_, link_.OnlineNowText());
  save_check_->setChecked(true);
  if (beside) {
    // `beside` goes under the offer card and takes the spare height.
    rows_->addWidget(beside, 1);
    beside->show();
  }
  return box_;
}

bool GameSaveOffer::chosen() const { return offered_ && save_check_->isChecked(); }

void GameSaveOffer::Send(SupplierAction action, ServerSession::Done done) {
  const std::optional<GameClient> client = link_.client();
  // Without the box checked or without a client, the action goes at once with `done` as given.
  if (!chosen() || !client) return action(std::move(done));
  offered_ = false;  // one save for the one action confirmed
  // Shared by both callbacks to record whether SaveFirstThen reached the action. If it never did,
  // the save failed, and the session never saw anything to show.
  auto sent = std::make_shared<bool>(false);
  SaveFirstThen(
      this, *client,
      [action = std::move(action), sent](ServerSession::Done after) {
        *sent = true;
        action(std::move(after));
      },
      [this, done = std::move(done), sent](const ActionOutcome& outcome) {
        // A save that failed is this feature's to show: the session never saw the action.
        if (!*sent) {
          qInfo().noquote() << "Save first:" << outcome.message.literal;
          views_.ShowOutcome(outcome);
        }
        done(outcome);
      });
}

// A null offer means the feature asks nothing, so the action goes directly.
void SendOffered(GameSaveOffer* offer, SupplierAction action, ServerSession::Done done) {
  if (offer) return offer->Send(std::move(action), std::move(done));
  action(std::move(done));
}

}  // namespace quillet
