// quillet-cli's scheduled restarts: schedule restart writes a systemd user timer and service that
// run "quillet-cli restart --yes" with the serial remembered on this computer (and starts the
// timer when a user manager runs), schedule list shows them with their next run, schedule remove
// takes one away. The unit files and their checks are the platform's; main thread.
#include "base/command_line.h"
#include "cli/command_table.h"
#include "cli/switch_values.h"
#include "platform/restart_schedule.h"
#include "platform/serial_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QProcess>

namespace quillet::cli {
namespace {

// How long systemctl may take to enable a timer.
constexpr int kSystemctlWaitMs = 30000;

QString EnableCommand(const QString& name) {
  return QStringLiteral("systemctl --user enable --now %1").arg(TimerUnitName(name));
}

// Runs systemctl --user with `arguments`; false with `why` when it fails.
bool RunSystemctl(const QStringList& arguments, QString* why) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
  if (!process.waitForFinished(kSystemctlWaitMs)) {
    process.kill();
    process.waitForFinished();
    *why = QStringLiteral("systemctl did not finish");
    return false;
  }
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return true;
  *why = PlainText(QString::fromUtf8(process.readAll()).trimmed());
  return false;
}

// What the scheduled service runs: this program's restart, with the supplier switches given now.
QStringList ScheduledCommand() {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  QStringList command = {QCoreApplication::applicationFilePath(), QStringLiteral("restart"),
                         QStringLiteral("--yes")};
  const QString base_url = command_line.GetSwitchValueASCII(QLatin1String(switches::kApiBaseUrl));
  if (!base_url.isEmpty()) command << QStringLiteral("--api-base-url=") + base_url.trimmed();
  if (command_line.HasSwitch(QLatin1String(switches::kEnableTestEnvironment)))
    command << QStringLiteral("--") + QLatin1String(switches::kEnableTestEnvironment);
  return command;
}

bool ReadSchedule(CommandContext* context, RestartSchedule* schedule, QString* why) {
  const SwitchValues values =
      ReadSwitchValues({QStringLiteral("at"), QStringLiteral("days"), QStringLiteral("name")});
  *why = values.error;
  if (!why->isEmpty()) return false;
  if (!values.Has(QStringLiteral("at")) || !OnlySwitchValues(context->arguments(), values)) {
    *why = QStringLiteral("Usage: schedule restart --at HH:MM [--days mon,tue,...] [--name NAME]");
    return false;
  }
  if (!ParseScheduleTime(values.Value(QStringLiteral("at")), &schedule->hour, &schedule->minute)) {
    *why = QStringLiteral("--at takes a time of day as HH:MM, from 00:00 to 23:59.");
    return false;
  }
  if (values.Has(QStringLiteral("days")) &&
      !ParseScheduleDays(values.Value(QStringLiteral("days")), &schedule->days, why))
    return false;
  schedule->name = values.Has(QStringLiteral("name")) ? values.Value(QStringLiteral("name"))
                                                      : DefaultScheduleName(*schedule);
  if (!IsValidScheduleName(schedule->name)) {
    *why = QStringLiteral("--name takes 1 to 64 letters, digits, \"-\" or \"_\".");
    return false;
  }
  return true;
}

QString DaysText(const RestartSchedule& schedule) {
  if (schedule.days.isEmpty()) return QStringLiteral("every day");
  QStringList days;
  for (const QString& day : schedule.days) days << day.left(1).toUpper() + day.mid(1);
  return days.join(QLatin1Char(','));
}

QString TimeText(const RestartSchedule& schedule) {
  return QStringLiteral("%1:%2")
      .arg(schedule.hour, 2, 10, QLatin1Char('0'))
      .arg(schedule.minute, 2, 10, QLatin1Char('0'));
}

void WriteAndEnable(CommandContext* context, const RestartSchedule& schedule) {
  QString why;
  if (!WriteSchedule(SystemdUserFolder(), schedule, ScheduledCommand(), &why))
    return context->Finish(Outcome(kExitFailed, why));
  CommandOutcome outcome =
      Outcome(kExitOk, QStringLiteral("Scheduled restart %1 at %2, %3: %4")
                           .arg(schedule.name, TimeText(schedule), DaysText(schedule),
                                QDir(SystemdUserFolder()).filePath(TimerUnitName(schedule.name))));
  outcome.data.insert(QStringLiteral("name"), schedule.name);
  bool enabled = false;
  if (UserManagerRunning()) {
    enabled = RunSystemctl(
        {QStringLiteral("enable"), QStringLiteral("--now"), TimerUnitName(schedule.name)}, &why);
    if (!enabled) outcome.lines << QStringLiteral("systemctl could not start it: %1").arg(why);
  }
  if (!enabled)
    outcome.lines << QStringLiteral("No systemd user manager started it; start it with:")
                  << QStringLiteral("  ") + EnableCommand(schedule.name);
  outcome.data.insert(QStringLiteral("enabled"), enabled);
  outcome.data.insert(QStringLiteral("enable_command"), EnableCommand(schedule.name));
  context->Finish(outcome);
}

void RunScheduleRestart(CommandContext* context) {
  RestartSchedule schedule;
  QString why;
  if (!ReadSchedule(context, &schedule, &why)) return context->Finish(Outcome(kExitUsage, why));
  // The timer runs without a terminal and without QUILLET_SERIAL: only a remembered serial works.
  SerialStore::Recall(context, [context, schedule](const SerialStore::Answer& answer) {
    if (answer.result == SerialStore::Result::kUnavailable)
      return context->Finish(Outcome(
          kExitFailed, QStringLiteral("A scheduled restart uses the serial remembered on this "
                                      "computer, but the secret store cannot be reached: %1")
                           .arg(PlainText(answer.error))));
    if (answer.result == SerialStore::Result::kNotFound)
      return context->Finish(Outcome(
          kExitFailed, QStringLiteral("A scheduled restart uses the serial remembered on this "
                                      "computer, and none is remembered; run quillet-cli login "
                                      "--remember first.")));
    WriteAndEnable(context, schedule);
  });
}

void RunScheduleList(CommandContext* context) {
  const QList<RestartSchedule> schedules = ListSchedules(SystemdUserFolder());
  CommandOutcome outcome = Outcome(kExitOk, QString());
  QJsonArray list;
  const QDateTime now = QDateTime::currentDateTime();
  for (const RestartSchedule& schedule : schedules) {
    const QDateTime next = NextRun(schedule, now);
    outcome.lines << QStringLiteral("%1  at %2, %3  next run %4")
                         .arg(schedule.name, TimeText(schedule), DaysText(schedule),
                              next.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    list.append(QJsonObject{{QStringLiteral("name"), schedule.name},
                            {QStringLiteral("at"), TimeText(schedule)},
                            {QStringLiteral("days"), QJsonArray::fromStringList(schedule.days)},
                            {QStringLiteral("next_run"), next.toString(Qt::ISODate)}});
  }
  if (schedules.isEmpty()) {
    outcome.message = QStringLiteral("No restart is scheduled.");
    outcome.message_is_note = true;
  }
  outcome.data.insert(QStringLiteral("schedules"), list);
  context->Finish(outcome);
}

void RunScheduleRemove(CommandContext* context) {
  const QString name = context->arguments().value(0);
  QString why;
  // A running timer is stopped and disabled first; the files go in every case.
  if (IsValidScheduleName(name) && UserManagerRunning())
    RunSystemctl({QStringLiteral("disable"), QStringLiteral("--now"), TimerUnitName(name)}, &why);
  if (!RemoveSchedule(SystemdUserFolder(), name, &why))
    return context->Finish(Outcome(kExitFailed, why));
  if (UserManagerRunning()) RunSystemctl({QStringLiteral("daemon-reload")}, &why);
  context->Finish(Outcome(kExitOk, QStringLiteral("Removed the schedule %1.").arg(name)));
}

}  // namespace

QList<CliCommand> ScheduleCommands() {
  QList<CliCommand> commands = {
      {"schedule", "restart", "--at HH:MM [--days D] [--name N]", 0, false,
       "restart the server at this time with the remembered serial (a systemd user timer)",
       &RunScheduleRestart},
      {"schedule", "list", "", 0, false, "show the scheduled restarts and their next run",
       &RunScheduleList},
      {"schedule", "remove", "NAME", 1, false, "remove a scheduled restart", &RunScheduleRemove},
  };
  for (CliCommand& command : commands) command.needs_serial = false;
  commands[0].max_argument_count = 3;  // the values of --at, --days and --name
  return commands;
}

}  // namespace quillet::cli
