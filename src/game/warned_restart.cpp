// A restart that warns the players and saves first; see warned_restart.h.
#include "game/warned_restart.h"

#include "game/restart_countdown.h"
#include "game/save_first.h"

namespace quillet {
namespace {

// How often, in milliseconds, the session's cancel flag is polled while the countdown or the wait
// runs.
constexpr int kCancelPollMs = 50;
// The wait between checks of who is online when the restart waits for an empty server.
constexpr int kRecheckSeconds = 60;

// Chooses between a refusal and a failure; both carry the text as a server message.
ActionOutcome Stopped(ActionResult result, const QString& text) {
  return result == ActionResult::kRefused ? ActionOutcome::Refused(UserMessage::FromServer(text))
                                          : ActionOutcome::Failed(UserMessage::FromServer(text));
}

}  // namespace

WarnedRestart::WarnedRestart(ServerSession& session, std::optional<GameClient> client,
                             WarnedRestartPlan plan, QObject* parent)
    : QObject(parent), session_(session), client_(std::move(client)), plan_(std::move(plan)) {
  cancel_timer_.setInterval(kCancelPollMs);
  connect(&cancel_timer_, &QTimer::timeout, this, &WarnedRestart::PollCancel);
}

void WarnedRestart::Start(ServerSession::Done done) {
  done_ = std::move(done);
  cancel_timer_.start();
  // Without a game link there is no countdown and no save, and the restart goes ahead. The
  // exception is a restart that must wait for an empty server: that cannot be checked, so it is
  // refused.
  if (!client_) {
    if (plan_.when_empty)
      return Stop(Stopped(ActionResult::kRefused,
                          QStringLiteral("Who is online can only be read through the game link, "
                                         "which is not set (game link HOST): nothing was "
                                         "restarted.")));
    Skip(
        QStringLiteral("The game link is not set: no countdown and no save through the game; "
                       "restarting as before."));
    return Restart();
  }
  // The pool task gets a copy of the client, so it does not touch this object's members off the
  // main thread.
  const GameClient client = *client_;
  RunGameCall(
      this, [client] { return client.Get(QStringLiteral("info")); },
      [this](const GameReply& reply) {
        if (!Running()) return;
        if (!reply.ok()) {
          const QString why = GameVerdictText(reply, client_->address());
          if (plan_.when_empty)
            return Stop(Stopped(ActionResult::kFailed,
                                why + QStringLiteral(" Who is online cannot be read: nothing was "
                                                     "restarted.")));
          Skip(QStringLiteral("The game link could not be read: no countdown and no save through "
                              "the game; restarting as before. ") +
               why);
          return Restart();
        }
        // From here on a cancel tells the players; before this, no countdown had begun, and
        // PollCancel stops without an announcement.
        link_read_ = true;
        marks_ = CountdownMarks(plan_.countdown_seconds);
        if (plan_.when_empty) return CheckOnline();
        NextAnnouncement();
      });
}

void WarnedRestart::CheckOnline() {
  const GameClient client = *client_;
  RunGameCall(
      this, [client] { return client.Get(QStringLiteral("players")); },
      [this](const GameReply& reply) {
        if (!Running()) return;
        if (!reply.ok())
          return Stop(Stopped(ActionResult::kFailed,
                              GameVerdictText(reply, client_->address()) +
                                  QStringLiteral(" Who is online cannot be read: nothing was "
                                                 "restarted.")));
        const qsizetype online = ParseGamePlayers(reply.json).size();
        if (online == 0) {
          emit note(QStringLiteral("Nobody is online."));
          return NextAnnouncement();
        }
        // The next wait must still fit in max_wait_seconds. With 300, checks run after 0, 60, 120,
        // 180 and 240 seconds of waiting; at 300 the sum is 360, which is over, so the restart is
        // refused.
        if (waited_seconds_ + kRecheckSeconds > plan_.max_wait_seconds)
          return Stop(Stopped(ActionResult::kRefused,
                              QStringLiteral("Players were still online after waiting %1 (%2 "
                                             "now): nothing was restarted.")
                                  .arg(TimeLeftText(waited_seconds_))
                                  .arg(online)));
        emit note(QStringLiteral("%1 online; checking again in a minute.")
                      .arg(online == 1 ? QStringLiteral("1 player")
                                       : QStringLiteral("%1 players").arg(online)));
        waited_seconds_ += kRecheckSeconds;
        After(kRecheckSeconds, &WarnedRestart::CheckOnline);
      });
}

void WarnedRestart::NextAnnouncement() {
  // The save starts once every mark has been announced, or at once when the countdown is 0 and
  // there are no marks.
  if (marks_.isEmpty()) return Save();
  const int left = marks_.takeFirst();
  const QString text = CountdownAnnouncement(plan_.owner_words, left);
  const GameClient client = *client_;
  RunGameCall(
      this,
      [client, text] {
        return client.Post(QStringLiteral("announce"), {{QStringLiteral("message"), text}});
      },
      [this, left, text](const GameReply& reply) {
        if (!Running()) return;
        if (reply.ok())
          emit note(QStringLiteral("Announced: %1").arg(text));
        else
          Skip(QStringLiteral("The announcement %1 before the restart could not be sent: %2")
                   .arg(TimeLeftText(left), GameVerdictText(reply, client_->address())));
        // A failed announcement still waits, which keeps the timing. With marks 150, 120, 60, 30,
        // 10, the wait after 150 is 30 seconds; after 10, with no mark left, it is 10 seconds
        // until the save.
        After(left - (marks_.isEmpty() ? 0 : marks_.first()), &WarnedRestart::NextAnnouncement);
      });
}

void WarnedRestart::Save() {
  SaveWorldThen(
      this, *client_, QStringLiteral("nothing was restarted"),
      [this] {
        // Checked again because a cancel may have stopped the restart while the save was being
        // made.
        if (!Running()) return;
        emit note(QStringLiteral("The world was saved."));
        Restart();
      },
      [this](const ActionOutcome& outcome) {
        if (Running()) Stop(outcome);
      });
}

void WarnedRestart::Restart() {
  // Once the restart is sent, restarting_ makes PollCancel ignore the flag, and the stopped timer
  // no longer polls.
  restarting_ = true;
  cancel_timer_.stop();
  session_.Restart([this](const ActionOutcome& outcome) { Stop(outcome); });
}

void WarnedRestart::PollCancel() {
  if (restarting_ || !Running() || !session_.cancel_flag()->load()) return;
  // Set before any announcement, so Stop clears the session's flag however the cancel ends;
  // stopping the timer keeps this cancel from being handled twice.
  cancelling_ = true;
  cancel_timer_.stop();
  // Before the link was read, no player was warned, so there is nothing to call off.
  if (!client_ || !link_read_) return Stop(ActionOutcome::Cancelled());
  const GameClient client = *client_;
  RunGameCall(
      this,
      [client] {
        return client.Post(
            QStringLiteral("announce"),
            {{QStringLiteral("message"), QString::fromLatin1(kRestartCancelledAnnouncement)}});
      },
      [this](const GameReply& reply) {
        if (reply.ok())
          emit note(QStringLiteral("Announced: %1").arg(kRestartCancelledAnnouncement));
        else
          Skip(QStringLiteral("The players could not be told that the restart is cancelled: ") +
               GameVerdictText(reply, client_->address()));
        // This reply is not checked with Running; the finished_ guard in Stop keeps a second
        // outcome from reaching done_.
        Stop(ActionOutcome::Cancelled());
      });
}

void WarnedRestart::Stop(ActionOutcome outcome) {
  // A late reply, a cancel and the session's outcome can each call Stop; only the first one
  // reaches done_.
  if (finished_) return;
  finished_ = true;
  cancel_timer_.stop();
  // A cancel that stopped the countdown is spent: the session's next action must not see it.
  if (cancelling_) session_.cancel_flag()->store(false);
  if (done_) done_(outcome);
}

void WarnedRestart::After(int seconds, void (WarnedRestart::*step)()) {
  // Each second lasts plan_.second_ms, and negative seconds count as 0. The timer has this as its
  // context, so it never fires after this is destroyed, and the Running check keeps a stopped
  // restart from going on.
  QTimer::singleShot(std::max(0, seconds) * plan_.second_ms, this, [this, step] {
    if (Running()) (this->*step)();
  });
}

void WarnedRestart::Skip(const QString& line) {
  // Every skipped step is also sent as a note, so a listener of note alone sees the whole run.
  emit note(line);
  emit skipped(line);
}

}  // namespace quillet
