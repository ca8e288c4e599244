// Switches that carry a value written either as "--name=value" or as "--name value". The second
// form leaves the value among the command's positional arguments; the reader says which arguments
// it took, so that a command can refuse any other. Main thread, once the program's loop exists.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace quillet::cli {

struct SwitchValues {
  QHash<QString, QString> values;  // by switch name; only switches that were given
  QStringList taken;               // positional arguments that were switch values, in order
  QString error;                   // a switch given twice or without its value
  bool Has(const QString& name) const { return values.contains(name); }
  QString Value(const QString& name) const { return values.value(name); }
};

// Reads the switches `names` from the process's arguments.
SwitchValues ReadSwitchValues(const QStringList& names);

// True when `arguments` (the command's positional arguments) are exactly the values taken.
bool OnlySwitchValues(const QStringList& arguments, const SwitchValues& values);
// The first of `arguments` that is not a switch value taken; empty when there is none.
QString StrayArgument(const QStringList& arguments, const SwitchValues& values);
// The usage error that names a stray argument: "Unexpected argument "X"."
QString StrayArgumentText(const QString& argument);

}  // namespace quillet::cli
