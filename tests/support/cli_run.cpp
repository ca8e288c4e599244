/*
 * Runs the command-line program as a child process for tests. CliEnvironment builds an environment
 * whose config and state folders lie under a test folder, with a config path that names no real
 * file. RunCli starts the program in that environment, waits for it, and collects the exit code
 * and both output streams decoded as UTF-8.
 */
#include "support/cli_run.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillet::test {

QProcessEnvironment CliEnvironment(const QString& folder, const QString& serial) {
  const QDir home(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Removed first, so that an inherited value never reaches the child when `serial` is empty.
  environment.remove(QStringLiteral("QUILLET_SERIAL"));
  if (!serial.isEmpty()) environment.insert(QStringLiteral("QUILLET_SERIAL"), serial);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
  environment.insert(QStringLiteral("QUILLET_CONFIG"), home.filePath(QStringLiteral("none.conf")));
  return environment;
}

CliRun RunCli(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment, const QString& working_folder) {
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!working_folder.isEmpty()) process.setWorkingDirectory(working_folder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, arguments);
  // A run longer than 90 seconds becomes a test failure.
  EXPECT_TRUE(process.waitForFinished(90000));
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace quillet::test
