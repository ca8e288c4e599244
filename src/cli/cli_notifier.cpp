#include "cli/cli_notifier.h"

#include "base/command_line.h"

#include <cstdio>

namespace quillet::cli {

Notifier* UnattendedNotifier(CommandContext* context, ActionSource source) {
  Notifier::Options options;
  options.show = [](const UserMessage& message) { return Show(message); };
  options.name_failure = [](const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
  };
  auto* notifier = new Notifier(options, context);
  notifier->Follow(&context->session(), source);
  return notifier;
}

void TellScheduledRefusal(CommandContext* context) {
  if (!context->command().action ||
      !CommandLine::ForCurrentProcess().HasSwitch(QStringLiteral("scheduled")))
    return;
  const ActionOutcome cooling = context->session().CheckCooldown();
  if (cooling.ok()) return;
  Notifier* notifier = UnattendedNotifier(context, ActionSource::kSchedule);
  const auto event = ActionEvent(*context->command().action, cooling, ActionSource::kSchedule,
                                 [](const UserMessage& message) { return Show(message); });
  if (event) notifier->Post(*event);
}

}  // namespace quillet::cli
