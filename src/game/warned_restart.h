// A restart that warns the players and saves first, through the game link: optionally waits until
// nobody is online (re-checking each minute, up to a limit), announces the countdown at its
// marks, saves the world through the game, and only then restarts through the supplier with the
// session's Restart (its cool-down and action lock). A save that fails stops it: nothing is
// restarted. When the link cannot be read at the start, the restart goes on as without a link and
// a note says which steps could not run. A cancel (the session's cancel flag: Ctrl+C) during the
// wait or the countdown announces that the restart is cancelled, and nothing is restarted.
//
// Time is counted in "seconds" of `second_ms` milliseconds (1000 outside tests). Lives on the
// session's thread, which must run a task loop; the game calls run on the blocking pool.
#pragma once

#include "actions/server_session.h"
#include "game/game_client.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace quillet {

struct WarnedRestartPlan {
  int countdown_seconds = 0;  // 0: no countdown
  QString owner_words;        // empty: the default announcement
  bool when_empty = false;
  int max_wait_seconds = 3600;
  int second_ms = 1000;
};

class WarnedRestart : public QObject {
  Q_OBJECT
 public:
  // `client` is empty when no link is set: the restart goes on as without one (with a note).
  WarnedRestart(ServerSession& session, std::optional<GameClient> client, WarnedRestartPlan plan,
                QObject* parent = nullptr);

  // Runs the whole restart; `done` gets the session's outcome when it restarted, or why not.
  void Start(ServerSession::Done done);
  // Whether the supplier's restart is under way: a cancel no longer stops it here.
  bool restarting() const { return restarting_; }

 signals:
  // One line for the owner about a step: an announcement sent, a wait, a step that could not run.
  void note(const QString& line);
  // The note of a step that could not run (no countdown or save through a link that is down, an
  // announcement not sent): what the owner must still see once the restart has ended.
  void skipped(const QString& line);

 private:
  void CheckOnline();
  void NextAnnouncement();
  void Save();
  void Restart();
  void PollCancel();
  void Stop(ActionOutcome outcome);
  void After(int seconds, void (WarnedRestart::*step)());
  // Emits `line` as a note and as skipped.
  void Skip(const QString& line);
  // Whether a reply that arrives now still matters.
  bool Running() const { return !finished_ && !cancelling_; }

  ServerSession& session_;
  std::optional<GameClient> client_;
  WarnedRestartPlan plan_;
  ServerSession::Done done_;
  QList<int> marks_;
  int waited_seconds_ = 0;
  QTimer cancel_timer_;
  bool finished_ = false;
  bool restarting_ = false;
  bool cancelling_ = false;
  bool link_read_ = false;
};

}  // namespace quillet
