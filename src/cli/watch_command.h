// quillet-cli status --watch: reads the server's memory load every --interval seconds and prints it
// each time it changes, with the time; with --restart-above PERCENT --yes it restarts the server
// once the load has stayed above PERCENT for three checks in a row, never inside the shared restart
// cool-down; with --countdown, --message, --when-empty or --max-wait that restart warns the players
// and saves first, as the restart command's does. With the game link it also prints who is online
// at the start, then each join and leave, matched by user id (a player still loading is named as
// such). Ctrl+C ends it with exit code 0 (after a restart request that is out has been answered).
// Main thread; the game calls run on the blocking pool.
#pragma once

#include "cli/cli_common.h"

namespace quillet::cli {

// Checks the watch switches and runs the watch until Ctrl+C; finishes `context` at once with a
// usage error when a switch is wrong.
void RunWatch(CommandContext* context);

}  // namespace quillet::cli
