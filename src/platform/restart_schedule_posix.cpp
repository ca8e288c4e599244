// Linux: schedules are systemd user timers; whether a user manager runs to start them.
#include "platform/restart_schedule.h"

#include <QDir>
#include <QFileInfo>

namespace quillet {

bool SchedulesSupported(QString* /*why*/) { return true; }

const char* ScheduleRestartSummary() {
  return "restart the server at this time with the remembered serial (a systemd user timer)";
}

bool UserManagerRunning() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return false;
  const QFileInfo socket(QDir(runtime).filePath(QStringLiteral("systemd/private")));
  return socket.exists() && !socket.isDir();
}

}  // namespace quillet
