// Running a local emulator as a child process; see emulator_process.h. Test thread only.
#include "support/emulator_process.h"

#include "support/process_line.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace quillet::test {
namespace {

// The start limit applies twice: once to process start-up and once more, as a fresh deadline, to
// waiting for the listening line.
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;

}  // namespace

int StartEmulatorProcess(QProcess& process, const QString& program, const QStringList& arguments,
                         const QString& stderr_file, QString* error) {
  // Standard output carries only the lines parsed for the listening line, while standard error
  // goes to a file that is quoted when start-up fails.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(stderr_file);
  process.start(program, arguments);
  if (!process.waitForStarted(kStartTimeoutMs)) {
    *error = QStringLiteral("cannot run %1: %2").arg(program, process.errorString());
    return 0;
  }
  static const QRegularExpression kListening(
      QStringLiteral("^listening (http|https)://127\\.0\\.0\\.1:(\\d+)/$"));
  const QDeadlineTimer deadline(kStartTimeoutMs);
  QByteArray output;
  while (const std::optional<QByteArray> read = ReadLineBefore(process, deadline)) {
    const QString line = QString::fromUtf8(*read).trimmed();
    const QRegularExpressionMatch match = kListening.match(line);
    if (match.hasMatch()) return match.captured(2).toInt();
    // Lines that are not the listening line are kept so that the error message can show them.
    output += line.toUtf8() + '\n';
  }
  QFile errors(stderr_file);
  errors.open(QIODevice::ReadOnly);
  *error = QStringLiteral("no listening line; stdout: %1 stderr: %2")
               .arg(QString::fromUtf8(output), QString::fromUtf8(errors.readAll()));
  return 0;
}

void StopEmulatorProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  // Asks politely first and kills only when the process has not ended within the stop limit.
  process.terminate();
  if (!process.waitForFinished(kStopTimeoutMs)) {
    process.kill();
    process.waitForFinished(kStopTimeoutMs);
  }
}

}  // namespace quillet::test
