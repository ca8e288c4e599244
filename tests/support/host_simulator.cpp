/*
 * Drives the host simulator as a child process. The constructor fixes the prefix, key and both
 * process ids as switches. Serve starts the simulator with the first record and the serving
 * switches; Send writes one line of switches to its standard input. Both then block until the
 * simulator prints a line starting with "published ". Stop closes that input and waits for a clean
 * exit, and failures leave a message in error_ and return false.
 */
#include "support/host_simulator.h"

#include "support/process_line.h"

#include <optional>

namespace quillet::test {

namespace {
constexpr int kWaitMs = 30000;  // Wine may take seconds to start a program
}  // namespace

HostSimulator::HostSimulator(const QString& program, const QString& prefix, const QByteArray& key,
                             qint64 host_pid, qint64 tool_pid)
    : program_(program),
      base_arguments_{"--prefix=" + prefix, "--key=" + QString::fromLatin1(key),
                      "--host-pid=" + QString::number(host_pid),
                      "--target-pid=" + QString::number(tool_pid)} {}

HostSimulator::~HostSimulator() {
  // Stop is tried only while the process runs; a failed Stop, whether a timeout or an abnormal or
  // nonzero exit, leads to kill.
  if (process_.state() != QProcess::NotRunning && !Stop()) process_.kill();
  process_.waitForFinished(kWaitMs);
}

bool HostSimulator::Serve(const QStringList& record) {
  process_.start(program_, base_arguments_ + record +
                               QStringList{"--no-post", "--serve", "--max-seconds=300"});
  if (!process_.waitForStarted(kWaitMs)) {
    error_ = QStringLiteral("the host simulator did not start: ") + process_.errorString();
    return false;
  }
  return ReadPublished();
}

bool HostSimulator::Send(const QString& switches) {
  process_.write(switches.toUtf8() + "\n");
  return ReadPublished();
}

bool HostSimulator::Stop() {
  process_.closeWriteChannel();
  if (!process_.waitForFinished(kWaitMs)) {
    error_ = QStringLiteral("the host simulator did not end");
    return false;
  }
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool HostSimulator::ReadPublished() {
  const std::optional<QByteArray> line = ReadLineBefore(process_, QDeadlineTimer(kWaitMs));
  if (line && line->startsWith("published ")) return true;
  error_ = QStringLiteral("no \"published\" line but %1; standard error: %2")
               .arg(line ? QString::fromUtf8(*line).trimmed() : QStringLiteral("nothing"),
                    QString::fromLocal8Bit(process_.readAllStandardError()));
  return false;
}

}  // namespace quillet::test
