// Windows: quillet-cli makes no restart schedules there; the refusal says what to do instead.
#include "platform/restart_schedule.h"

namespace quillet {

bool SchedulesSupported(QString* why) {
  *why = QStringLiteral(
      "quillet-cli makes restart schedules with systemd timers, which Windows does not have. "
      "Instead, run \"quillet-cli login --remember\" once, then make a task in the Task "
      "Scheduler (taskschd.msc) that runs \"quillet-cli restart --yes\" at the time you want.");
  return false;
}

const char* ScheduleRestartSummary() {
  return "restart the server at this time with the remembered serial (refused on Windows, "
         "with how to make a Task Scheduler task instead)";
}

bool UserManagerRunning() { return false; }

}  // namespace quillet
