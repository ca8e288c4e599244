// The command table of quillet-cli: every command group adds its commands here with one line.
// Main thread.
#pragma once

#include "cli/cli_common.h"

#include <QList>

namespace quillet::cli {

// Each command group's file defines its list.
QList<CliCommand> AccountCommands();
QList<CliCommand> SavesCommands();
QList<CliCommand> ConfigCommands();
QList<CliCommand> SavesLocalCommands();
QList<CliCommand> ScheduleCommands();
QList<CliCommand> NotifyCommands();
QList<CliCommand> GameCommands();

// All commands, in the order the usage text lists them.
const QList<CliCommand>& CommandTable();

}  // namespace quillet::cli
