/*
 * Splits an argument list into a hash of lower-cased switch names with their values and a list of
 * positional arguments, and keeps one process-wide copy that Init replaces.
 */
#include "base/command_line.h"

namespace quillet {
namespace {
CommandLine& ProcessCommandLine() {
  static CommandLine command_line;
  return command_line;
}
}  // namespace

CommandLine::CommandLine(const QStringList& arguments) {
  bool switches_done = false;
  // Index 0 is the program name and is skipped.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (!switches_done && arg == QLatin1String("--")) {
      switches_done = true;
      continue;
    }
    // Once a bare "--" has been seen, every later argument is positional, even one that starts
    // with "--".
    if (switches_done || !arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
      positional_ << arg;
      continue;
    }
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    // Only the name is lower-cased, so "--Config=A.conf" stores "config" with "A.conf"; a repeated
    // switch keeps its last value because insert replaces.
    const QString name = (eq < 0 ? arg.mid(2) : arg.mid(2, eq - 2)).toLower();
    switches_.insert(name, eq < 0 ? QString() : arg.mid(eq + 1));
  }
}

void CommandLine::Init(const QStringList& arguments) {
  ProcessCommandLine() = CommandLine(arguments);
}

const CommandLine& CommandLine::ForCurrentProcess() { return ProcessCommandLine(); }

bool CommandLine::HasSwitch(const QString& name) const {
  return switches_.contains(name.toLower());
}

QString CommandLine::GetSwitchValueASCII(const QString& name) const {
  const QString value = switches_.value(name.toLower());
  for (QChar c : value)
    if (c.unicode() > 0x7f) return QString();
  return value;
}

}  // namespace quillet
