// Reading a started helper process's output line by line in tests (the emulator's "listening"
// line, the host simulator's "published" lines), with a bounded wait. Test thread only; blocks
// without running an event loop.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <optional>

namespace quillet::test {

// The next line `process` writes on its read channel, ending "\n" included; nothing when the
// process ended or `deadline` passed before a whole line arrived.
inline std::optional<QByteArray> ReadLineBefore(QProcess& process, QDeadlineTimer deadline) {
  while (!process.canReadLine()) {
    if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return std::nullopt;
    process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
  return process.readLine();
}

}  // namespace quillet::test
