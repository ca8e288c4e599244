#include "notify/notify_event.h"

namespace quillet {
namespace {

QString SourceText(ActionSource source) {
  switch (source) {
    case ActionSource::kByHand:
      return {};
    case ActionSource::kWatch:
      return QStringLiteral(" by the watch");
    case ActionSource::kSchedule:
      return QStringLiteral(" by the schedule");
  }
  return {};
}

QString VerdictText(const ActionOutcome& outcome) {
  if (outcome.ok()) return QStringLiteral("done");
  if (outcome.may_have_acted()) return QStringLiteral("may have been carried out");
  switch (outcome.result) {
    case ActionResult::kRefused:
      return QStringLiteral("refused");
    case ActionResult::kCoolingDown:
      return QStringLiteral("not yet allowed (cool-down)");
    case ActionResult::kCancelled:
      return QStringLiteral("cancelled");
    default:
      return QStringLiteral("failed");
  }
}

}  // namespace

std::optional<NotifyEvent> ActionEvent(ServerActionKind action, const ActionOutcome& outcome,
                                       ActionSource source, const ShowMessage& show) {
  if (source == ActionSource::kByHand && outcome.nothing_sent()) return std::nullopt;
  NotifyEvent event;
  event.kind = NotifyKindOfAction(action);
  event.title = QLatin1String(NotifyKindOf(event.kind).title) + SourceText(source) +
                QStringLiteral(": ") + VerdictText(outcome);
  event.text = show ? show(outcome.message) : QString();
  event.failed = !outcome.ok();
  return event;
}

NotifyEvent LoadHighEvent(int threshold, int checks, const QString& then) {
  NotifyEvent event;
  event.kind = NotifyKind::kLoadHigh;
  event.title = QLatin1String(NotifyKindOf(event.kind).title);
  event.text =
      QStringLiteral("The load stayed above %1% for %2 checks.").arg(threshold).arg(checks);
  if (!then.isEmpty()) event.text += QLatin1Char(' ') + then;
  event.failed = true;
  return event;
}

NotifyEvent SerialRefusedEvent(const QString& during) {
  NotifyEvent event;
  event.kind = NotifyKind::kSerialRefused;
  event.title = QLatin1String(NotifyKindOf(event.kind).title);
  event.text = QStringLiteral(
                   "The supplier no longer accepts the serial (%1). Log in again with "
                   "the server's current serial.")
                   .arg(during);
  event.failed = true;
  return event;
}

NotifyEvent PlayerEvent(const QString& who, bool joined) {
  NotifyEvent event;
  event.kind = NotifyKind::kPlayers;
  event.title = joined ? QStringLiteral("Player joined") : QStringLiteral("Player left");
  event.text = who;
  return event;
}

NotifyEvent TestEvent() {
  NotifyEvent event;
  event.title = QStringLiteral("quillet test message");
  event.text = QStringLiteral("Notifications from quillet reach this place.");
  event.test = true;
  return event;
}

}  // namespace quillet
