/*
 * Assembles the --help text: a usage line, a wrapped description, the service and information
 * switch rows in aligned columns, and a closing pointer to the terminal program.
 */
#include "gui/window_usage.h"

#include "base/help_columns.h"
#include "base/program_help.h"

namespace quillet {

QString WindowUsageText() {
  QList<HelpRow> rows = ServiceSwitchHelp();
  // Service switches come first, then information switches, in the order the help lists them.
  rows += InformationSwitchHelp();
  return QStringLiteral("Usage: quillet [switches]\n\n") +
         WrapHelpText(QStringLiteral(
             "Opens the server configuration window: log in with the server's serial, watch its "
             "memory load, restart it, change its world settings and manage its saves. A second "
             "start brings the open window to the front.")) +
         QStringLiteral("\n\nSwitches:\n") + FormatHelpRows(rows, kHelpColumn) + QLatin1Char('\n') +
         WrapHelpText(QStringLiteral("quillet-cli offers the same operations in a terminal.")) +
         QLatin1Char('\n');
}

}  // namespace quillet
