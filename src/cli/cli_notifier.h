// The notifier of a quillet-cli command that runs unattended (the load watch, a scheduled
// restart): the English language table's texts, and a channel that fails named once on standard
// error. Without a desktop notification service nothing extra is said. Main thread.
#pragma once

#include "cli/cli_common.h"
#include "notify/notifier.h"

namespace quillet::cli {

// A notifier owned by `context`, following its session's actions as run by `source`.
Notifier* UnattendedNotifier(CommandContext* context, ActionSource source);
// For a server action run by a schedule (--scheduled) and refused inside the restart cool-down
// before it starts: tells the refusal. Nothing for any other command.
void TellScheduledRefusal(CommandContext* context);
// For a run by a schedule (--scheduled) that cannot start (no serial): tells `why` and returns
// once it is sent (a few seconds at most). Nothing for any other run.
void TellScheduledStartFailure(const QString& why);

}  // namespace quillet::cli
