// The switches of a restart that warns the players and saves first (--countdown, --message,
// --when-empty, --max-wait), shared by restart, the --restart-above watch and schedule restart:
// reading and checking them into a WarnedRestartPlan, passing them on to a scheduled command line,
// and making the WarnedRestart with the stored game link. A set link that cannot be used is told
// in one line; the restart then goes on as without a link. Main thread.
#pragma once

#include "cli/cli_common.h"
#include "cli/switch_values.h"
#include "game/game_client.h"
#include "game/warned_restart.h"

#include <functional>
#include <optional>

namespace quillet::cli {

// The warned restart's switches that carry a value: countdown, message, max-wait.
QStringList WarnedRestartValueSwitches();
// Whether any of the warned restart's switches was given.
bool WarnedRestartAsked();
// The plan from `values` (read with WarnedRestartValueSwitches among others) and --when-empty;
// false with `why` on a usage error. The countdown's second is game/second_ms.
bool ReadWarnedRestartPlan(const SwitchValues& values, WarnedRestartPlan* plan, QString* why);
// The switches as given, one argument each ("--countdown=10m", "--when-empty"), for a command
// line that runs the restart later.
QStringList WarnedRestartArguments(const SwitchValues& values);

// The client for the stored link, or nothing when no link is set; a set link that cannot be used
// (no password) gives nothing with `why`.
std::optional<GameClient> WarnedRestartClient(CommandContext* context, QString* why);
// A WarnedRestart (a child of `parent`) whose step lines go to `note`; a non-empty `link_why` is
// told through `note` first.
WarnedRestart* MakeWarnedRestart(CommandContext* context, std::optional<GameClient> client,
                                 const QString& link_why, const WarnedRestartPlan& plan,
                                 QObject* parent, const std::function<void(const QString&)>& note);

}  // namespace quillet::cli
