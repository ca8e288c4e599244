/*
 * Builds the notifier for unattended quillet-cli runs: texts resolved from the English table and a
 * failure channel that writes to stderr. UnattendedNotifier attaches one to a context's session.
 * The two Tell helpers act only under --scheduled, posting a cool-down refusal or a start failure.
 */
#include "cli/cli_notifier.h"

#include "base/command_line.h"
#include "platform/window_wake.h"

#include <QDebug>

#include <cstdio>

namespace quillet::cli {

namespace {

bool Scheduled() { return CommandLine::ForCurrentProcess().HasSwitch(QStringLiteral("scheduled")); }

Notifier::Options UnattendedOptions() {
  Notifier::Options options;
  options.show = [](const UserMessage& message) { return Show(message); };
  options.name_failure = [](const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
  };
  return options;
}

}  // namespace

Notifier* UnattendedNotifier(CommandContext* context, ActionSource source) {
  // The context is passed as owner, so the notifier lives until the context is destroyed.
  auto* notifier = new Notifier(UnattendedOptions(), context);
  notifier->Follow(&context->session(), source);
  // A click on one of its notifications brings a running window to the front.
  QObject::connect(notifier, &Notifier::clicked, notifier, [] {
    if (!WakeRunningWindow()) qInfo() << "A notification was clicked; no window runs to show";
  });
  return notifier;
}

void TellScheduledRefusal(CommandContext* context) {
  // Only commands that run a server action and were started with --scheduled go on.
  if (!context->command().action || !Scheduled()) return;
  const ActionOutcome cooling = context->session().CheckCooldown();
  if (cooling.ok()) return;
  Notifier* notifier = UnattendedNotifier(context, ActionSource::kSchedule);
  const auto event = ActionEvent(*context->command().action, cooling, ActionSource::kSchedule,
                                 [](const UserMessage& message) { return Show(message); });
  // ActionEvent can give no event, and then nothing is posted.
  if (event) notifier->Post(*event);
}

void TellScheduledStartFailure(const QString& why) {
  if (!Scheduled()) return;
  const NotifyEvent event =
      NotStartedEvent(ServerActionKind::kRestart, ActionSource::kSchedule, why,
                      [](const UserMessage& message) { return Show(message); });
  // A local notifier, because no context exists when the run could not start.
  Notifier notifier(UnattendedOptions());
  notifier.Post(event);
}  // the notifier waits for what it sent

}  // namespace quillet::cli
