// The restart that warns the players and saves first, in the window: with a usable game link the
// restart's confirmation carries a choice ("warn the players and save the world first", the
// countdown's length, who is online now); a confirmed choice runs the game layer's WarnedRestart
// (the same steps as quillet-cli's restart --countdown) while a bar at the window's foot shows its
// last step, the time left and a Cancel, and the pages take no input. Cancel tells the players and
// restarts nothing. An outcome the session did not announce itself (a cancel, a failed save) is
// shown here; a step that could not run (the link down at the start, an announcement not sent)
// is a line under the outcome's toast, so that it is still said once the bar has gone. UI thread;
// the game calls run on the blocking pool.
#pragma once

#include "actions/action_outcome.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QWidget;

namespace quillet {

class GameLinkState;
class ServerSession;
class WarnedRestart;
class WindowViews;

class GameRestart : public QObject {
  Q_OBJECT
 public:
  // `layout` is the window: the bar is placed on it.
  GameRestart(ServerSession& session, WindowViews& views, GameLinkState& link, QWidget* layout);

  // The choice for the restart's confirmation, or null without a usable link.
  QWidget* OfferPanel();
  // Whether the last confirmation offered the choice and the owner kept it checked.
  bool chosen() const;
  // Runs the warned restart with the countdown bar.
  void Start();
  bool running() const { return !run_.isNull(); }

 private:
  void Tick();
  void Finish(const ActionOutcome& outcome);

  ServerSession& session_;
  WindowViews& views_;
  GameLinkState& link_;
  QFrame* offer_ = nullptr;
  QLabel* online_ = nullptr;
  QCheckBox* warn_check_ = nullptr;
  QComboBox* countdown_choice_ = nullptr;
  bool offered_ = false;
  QFrame* bar_ = nullptr;
  QLabel* bar_text_ = nullptr;
  QLabel* bar_time_ = nullptr;
  QAbstractButton* cancel_button_ = nullptr;
  QPointer<WarnedRestart> run_;
  QTimer tick_;
  int seconds_left_ = 0;
  bool announced_ = false;  // the session announced the run's outcome itself
  QStringList skipped_;     // the steps of the run that could not run, one line each
};

}  // namespace quillet
