// Running a local emulator (the supplier's, the game API's) as a child process in tests: start it
// with its arguments, wait for its "listening http[s]://127.0.0.1:PORT/" line, and stop it
// again. Test thread only; blocks without running an event loop.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillet::test {

// Starts `program` with `arguments`, its standard error going to `stderr_file`, and waits for the
// listening line. The port on success; 0 with `error` set otherwise.
int StartEmulatorProcess(QProcess& process, const QString& program, const QStringList& arguments,
                         const QString& stderr_file, QString* error);
// Asks the process to end (SIGTERM), kills it when it does not.
void StopEmulatorProcess(QProcess& process);

}  // namespace quillet::test
