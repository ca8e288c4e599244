/*
 * Reads value-carrying switches from the process's own arguments and remembers which following
 * arguments it consumed as values. A command then compares its positional arguments with that list
 * through OnlySwitchValues or StrayArgument, and StrayArgumentText words the first stray one for a
 * usage error.
 */
#include "cli/switch_values.h"

#include "cli/cli_common.h"

#include <QCoreApplication>

namespace quillet::cli {

SwitchValues ReadSwitchValues(const QStringList& names) {
  SwitchValues result;
  const QStringList raw = QCoreApplication::arguments();
  for (qsizetype i = 1; i < raw.size(); ++i) {
    if (raw[i] == QLatin1String("--")) break;
    if (!raw[i].startsWith(QLatin1String("--"))) continue;
    const QString body = raw[i].mid(2);
    // Names are compared in lower case, so "--AT=09:00" is read as "at"; the value keeps its case.
    const QString name = body.section(QLatin1Char('='), 0, 0).toLower();
    if (!names.contains(name)) continue;
    QString value;
    if (body.contains(QLatin1Char('='))) {
      // Everything after the first "=" is the value, so "--message=a=b" gives "a=b".
      value = body.section(QLatin1Char('='), 1);
    } else if (i + 1 < raw.size() && !raw[i + 1].startsWith(QLatin1String("--"))) {
      value = raw[++i];
      result.taken << value;
    }
    if (value.isEmpty()) {
      result.error = QStringLiteral("--%1 needs a value.").arg(name);
    } else if (result.values.contains(name)) {
      result.error = QStringLiteral("--%1 is given twice.").arg(name);
    }
    // The last value given wins, and error keeps the last problem found.
    result.values.insert(name, value);
  }
  return result;
}

bool OnlySwitchValues(const QStringList& arguments, const SwitchValues& values) {
  return arguments == values.taken;
}

QString StrayArgument(const QStringList& arguments, const SwitchValues& values) {
  qsizetype next_taken = 0;
  for (const QString& argument : arguments) {
    // Taken values are matched in order, so a second copy of a value is still caught.
    if (next_taken < values.taken.size() && argument == values.taken[next_taken]) {
      ++next_taken;
      continue;
    }
    return argument;
  }
  return QString();
}

QString StrayArgumentText(const QString& argument) {
  return QStringLiteral("Unexpected argument \"%1\".").arg(PlainText(argument));
}

}  // namespace quillet::cli
