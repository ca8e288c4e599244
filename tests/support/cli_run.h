// Running quillet-cli as a real process in tests: an environment with private config and state
// folders, and one run with no terminal on stdin, its exit code and both output streams. Test
// thread only; a run blocks until the program ends (at most 90 seconds, a test failure after that).
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quillet::test {

struct CliRun {
  int exit_code = -1;
  QString out;
  QString err;
};

// This process's environment with the config and state folders under `folder`, a config file
// that does not exist (so built-in settings apply), and QUILLET_SERIAL set to `serial`, or
// removed when `serial` is empty.
QProcessEnvironment CliEnvironment(const QString& folder, const QString& serial);

// Runs `program` with `arguments` in `environment`, stdin from the null device, in
// `working_folder` when one is given.
CliRun RunCli(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment, const QString& working_folder = {});

}  // namespace quillet::test
