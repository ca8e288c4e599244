/*
 * Builds the full list once on first call by joining each group's list in a fixed order; later
 * calls return that same list.
 */
#include "cli/command_table.h"

namespace quillet::cli {

const QList<CliCommand>& CommandTable() {
  static const QList<CliCommand> table = [] {
    QList<CliCommand> all;
    all += AccountCommands();
    all += SavesCommands();
    all += ConfigCommands();
    all += SavesLocalCommands();
    all += ScheduleCommands();
    all += NotifyCommands();
    all += GameCommands();
    return all;
  }();
  return table;
}

}  // namespace quillet::cli
