/*
 * Builds NotifyEvent values from action outcomes and from what the watch sees. Text looks up
 * language ids through the face's `show`; without it, it falls back to the bare id. An action
 * title nests the kind's title inside a by-watch or by-schedule form, then inside the verdict form
 * together with the verdict's text. ActionEvent is the only builder that may decide an event is
 * not worth sending; the other builders always return one.
 */
#include "notify/notify_event.h"

namespace quillet {
namespace {

QString Text(const ShowMessage& show, const char* id, const QStringList& arguments = {}) {
  const UserMessage message = UserMessage::FromIdWith(id, arguments);
  // Without `show` the arguments are dropped and the id itself comes back, e.g. Text(nullptr,
  // "res_notify_verdict", ...) gives "res_notify_verdict".
  return show ? show(message) : message.text_id;
}

// "Restart", "Restart by the watch", ...
QString ActionTitle(NotifyKind kind, ActionSource source, const ShowMessage& show) {
  const QString title = Text(show, NotifyKindOf(kind).title_id);
  switch (source) {
    case ActionSource::kByHand:
      return title;
    case ActionSource::kWatch:
      return Text(show, "res_notify_by_watch", {title});
    case ActionSource::kSchedule:
      return Text(show, "res_notify_by_schedule", {title});
  }
  // Reached only when the value is outside the three named sources; it then gets the plain by-hand
  // title.
  return title;
}

const char* VerdictId(const ActionOutcome& outcome) {
  // The order matters. Success is tested first, then "may have acted" before the result, so an
  // outcome that may have acted gets that verdict whatever its result.
  if (outcome.ok()) return "res_notify_done";
  if (outcome.may_have_acted()) return "res_notify_may_have_acted";
  switch (outcome.result) {
    case ActionResult::kRefused:
      return "res_notify_refused";
    case ActionResult::kCoolingDown:
      return "res_notify_cooling";
    case ActionResult::kCancelled:
      return "res_notify_cancelled";
    // Any other result, including ones added to ActionResult later, reads as "failed".
    default:
      return "res_notify_failed";
  }
}

// "Restart by the watch: done"
QString VerdictTitle(NotifyKind kind, ActionSource source, const char* verdict_id,
                     const ShowMessage& show) {
  // For a restart run by the watch that succeeded, the verdict form gets "Restart by the watch"
  // and "done", giving a title like "Restart by the watch: done".
  return Text(show, "res_notify_verdict",
              {ActionTitle(kind, source, show), Text(show, verdict_id)});
}

}  // namespace

std::optional<NotifyEvent> ActionEvent(ServerActionKind action, const ActionOutcome& outcome,
                                       ActionSource source, const ShowMessage& show) {
  // Only a by-hand action that sent nothing is dropped. Anything the watch or a schedule ran is
  // always told.
  if (source == ActionSource::kByHand && outcome.nothing_sent()) return std::nullopt;
  NotifyEvent event;
  event.kind = NotifyKindOfAction(action);
  event.title = VerdictTitle(event.kind, source, VerdictId(outcome), show);
  // Without `show` the text stays empty, unlike titles, which fall back to their ids.
  event.text = show ? show(outcome.message) : QString();
  // Anything short of ok counts as failed, including "may have acted" and cancelled. The desktop
  // channel raises the urgency for failed events.
  event.failed = !outcome.ok();
  return event;
}

NotifyEvent NotStartedEvent(ServerActionKind action, ActionSource source, const QString& why,
                            const ShowMessage& show) {
  NotifyEvent event;
  event.kind = NotifyKindOfAction(action);
  // The verdict here is always "not started", and `why` is used verbatim, not passed through
  // `show`.
  event.title = VerdictTitle(event.kind, source, "res_notify_not_started", show);
  event.text = why;
  event.failed = true;
  return event;
}

NotifyEvent LoadHighEvent(int threshold, int checks, const QString& then, const ShowMessage& show) {
  NotifyEvent event;
  event.kind = NotifyKind::kLoadHigh;
  event.title = Text(show, NotifyKindOf(event.kind).title_id);
  UserMessage text =
      UserMessage::FromIdWith("res_notify_load_high_text", {QString::number(checks)});
  // The threshold goes in the message's number field, while the count of checks is a text
  // argument.
  text.number = threshold;
  event.text = show ? show(text) : text.text_id;
  // The caller's follow-up sentence is appended after one space, and only when it is non-empty.
  if (!then.isEmpty()) event.text += QLatin1Char(' ') + then;
  event.failed = true;
  return event;
}

NotifyEvent SerialRefusedEvent(const QString& during, const ShowMessage& show) {
  NotifyEvent event;
  event.kind = NotifyKind::kSerialRefused;
  event.title = Text(show, NotifyKindOf(event.kind).title_id);
  event.text = Text(show, "res_notify_serial_refused_text", {during});
  event.failed = true;
  return event;
}

NotifyEvent PlayerEvent(const QString& who, bool joined, const ShowMessage& show) {
  NotifyEvent event;
  event.kind = NotifyKind::kPlayers;
  event.title = Text(show, joined ? "res_notify_player_joined" : "res_notify_player_left");
  // A player event keeps `failed` false, so it is sent as a normal-urgency notice.
  event.text = who;
  return event;
}

// The kind stays at its default. The test flag is what makes Post skip the switches for it.
NotifyEvent TestEvent(const ShowMessage& show) {
  NotifyEvent event;
  event.title = Text(show, "res_notify_test_title");
  event.text = Text(show, "res_notify_test_text");
  event.test = true;
  return event;
}

}  // namespace quillet
