/*
 * Builds each kind of ActionOutcome through its named constructors, and turns results, action
 * kinds and waits into short English text for --json and logs. Each constructor fills the
 * aggregate in field order (result, message, details, seconds_left), so serial_refused keeps its
 * default of false. The outcomes that never carry a caller's text (an unreadable answer, a cancel,
 * the cool-down) take a fixed text id instead, so every outcome has something to show.
 */
#include "actions/action_outcome.h"

#include "actions/action_text_ids.h"

namespace quillet {

ActionOutcome ActionOutcome::Done(UserMessage message) {
  return {ActionResult::kDone, std::move(message), {}, 0};
}

ActionOutcome ActionOutcome::Refused(UserMessage message, QStringList details) {
  return {ActionResult::kRefused, std::move(message), std::move(details), 0};
}

ActionOutcome ActionOutcome::Failed(UserMessage message, QStringList details) {
  return {ActionResult::kFailed, std::move(message), std::move(details), 0};
}

ActionOutcome ActionOutcome::NoAnswer(UserMessage message) {
  return {ActionResult::kNoAnswer, std::move(message), {}, 0};
}

ActionOutcome ActionOutcome::AnswerUnreadable() {
  return {ActionResult::kAnswerUnreadable, UserMessage::FromId(text_ids::kAnswerUnreadable), {}, 0};
}

ActionOutcome ActionOutcome::Cancelled() {
  return {ActionResult::kCancelled, UserMessage::FromId(text_ids::kActionCancelled), {}, 0};
}

// The message is the general server-starting text, and the wait goes into details. For 125 seconds
// left, the detail reads "Server actions are possible again in 2 min 5 s.".
ActionOutcome ActionOutcome::CoolingDown(qint64 seconds_left) {
  ActionOutcome outcome{ActionResult::kCoolingDown,
                        UserMessage::FromId(text_ids::kErrServerStarting),
                        {},
                        seconds_left};
  outcome.details
      << QStringLiteral("Server actions are possible again in %1.").arg(WaitText(seconds_left));
  return outcome;
}

QString ActionResultName(ActionResult result) {
  switch (result) {
    case ActionResult::kDone:
      return QStringLiteral("done");
    case ActionResult::kRefused:
      return QStringLiteral("refused");
    case ActionResult::kFailed:
      return QStringLiteral("failed");
    case ActionResult::kNoAnswer:
      return QStringLiteral("no_answer");
    case ActionResult::kAnswerUnreadable:
      return QStringLiteral("answer_unreadable");
    case ActionResult::kCancelled:
      return QStringLiteral("cancelled");
    case ActionResult::kCoolingDown:
      return QStringLiteral("cooling_down");
  }
  // Reached only for a value outside the listed members; the caller then gets an empty name.
  return QString();
}

QString ServerActionKindName(ServerActionKind kind) {
  switch (kind) {
    case ServerActionKind::kRestart:
      return QStringLiteral("restart");
    case ServerActionKind::kSettingsPush:
      return QStringLiteral("settings_push");
    case ServerActionKind::kPresetPush:
      return QStringLiteral("preset_push");
    case ServerActionKind::kUpload:
      return QStringLiteral("upload");
    case ServerActionKind::kRollback:
      return QStringLiteral("rollback");
    case ServerActionKind::kDeletion:
      return QStringLiteral("deletion");
  }
  // As above: only an unlisted value gets the empty name.
  return QString();
}

// Whole minutes drop the seconds part. So 40 gives "40 s", 120 gives "2 min" and 125 gives "2 min
// 5 s".
QString WaitText(qint64 seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds % 60 == 0) return QStringLiteral("%1 min").arg(seconds / 60);
  return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

}  // namespace quillet
