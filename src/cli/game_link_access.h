// How quillet-cli's commands reach the game link: the stored address and the password (the
// AdminPassword of the local settings file, else typed at a prompt that does not echo, else one
// line of standard input). The password stays in memory; it is never written, logged or shown.
// Main thread.
#pragma once

#include "cli/cli_common.h"
#include "game/game_client.h"
#include "game/save_first.h"

#include <optional>

namespace quillet::cli {

// The password for the game's API: the local settings file's AdminPassword, else asked for.
// Empty when there is none.
QString GamePassword(CommandContext* context);
// The client for the stored link; nothing with `why` when no link is set or no password is had.
std::optional<GameClient> LinkedGameClient(CommandContext* context, QString* why);
// One line per fact of a status reading: version, players n/max, fps, uptime, in-game day.
QStringList GameStatusLines(const GameInfo& info, const GameMetrics& metrics);
QJsonObject GameStatusJson(const GameInfo& info, const GameMetrics& metrics);
// Runs a supplier action as RunAction does; with --save-first, the world is first saved through
// the game link (SaveFirstThen), and a link that cannot be used or a failed save finishes with one
// line saying so: nothing is sent.
void RunActionSavedFirst(CommandContext* context, SupplierAction action, CommandOutcome extra = {});
// Writes one line about a step's progress to standard error.
void PrintNote(const QString& line);

}  // namespace quillet::cli
