// "Save the world first" in the confirmations of the actions that stop the server besides a
// restart (a settings push, an upload, a rollback): with a working game link the confirmation
// shows who is online now (the restart confirmation's line) and a checked box; confirmed with it,
// the game layer's SaveFirstThen saves the world through the game before the supplier's action is
// sent, and a failed save shows its one line and sends nothing. Without a working link the action
// is sent as it always was. Each feature that asks keeps its own. UI thread.
#pragma once

#include "game/save_first.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace quillet {

class GameLinkState;
class WindowViews;

class GameSaveOffer : public QObject {
  Q_OBJECT
 public:
  GameSaveOffer(GameLinkState& link, WindowViews& views, QObject* parent);

  // The panel for a confirmation: with a working link, who is online and the checked box above
  // `beside` (the feature's own panel, or null); else `beside` as it is.
  QWidget* Panel(QWidget* beside = nullptr);
  // Whether the last confirmation offered the box and the owner kept it checked.
  bool chosen() const;
  // Sends `action` with `done`; when chosen, only after the world was saved through the game. A
  // failed save is shown and given to `done`; the action is not sent.
  void Send(SupplierAction action, ServerSession::Done done);

 private:
  GameLinkState& link_;
  WindowViews& views_;
  QWidget* box_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QFrame* offer_ = nullptr;
  QLabel* online_ = nullptr;
  QCheckBox* save_check_ = nullptr;
  QPointer<QWidget> beside_;
  bool offered_ = false;
};

// Sends `action` through `offer` when there is one, else at once.
void SendOffered(GameSaveOffer* offer, SupplierAction action, ServerSession::Done done);

}  // namespace quillet
