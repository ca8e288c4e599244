// quillet-cli's scheduled restarts: schedule restart writes a systemd user timer and service that
// run "quillet-cli restart --yes" (with the warned restart's --countdown, --message, --when-empty
// and --max-wait when given) with the serial remembered on this computer (and starts the
// timer when a user manager runs), schedule list shows them with their next run, schedule remove
// takes one away. The unit files and their checks are the platform's; main thread.
#include "base/app_config.h"
#include "base/command_line.h"
#include "cli/command_table.h"
#include "cli/switch_values.h"
#include "cli/warned_restart_switches.h"
#include "platform/restart_schedule.h"
#include "platform/serial_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

// What the scheduled service runs: this program's restart, with every switch given now that
// changes where and how it talks to the supplier (address, test environment, proxy, the
// configuration file with its addresses and time-outs), and --scheduled, which sends its outcome
// to the owner's notifications; the warned restart's switches (`warned`) come before it. A
// configuration named only by
// QUILLET_CONFIG, which the timer's environment lacks, goes in as --config. Paths are made
// absolute: the service runs in another folder.
QStringList ScheduledCommand(const QStringList& warned) {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  QStringList command = {QCoreApplication::applicationFilePath(), QStringLiteral("restart"),
                         QStringLiteral("--yes")};
  const auto given = [&](const char* name) {
    return command_line.GetSwitchValueASCII(QLatin1String(name)).trimmed();
  };
  const auto with_value = [](const char* name, const QString& value) {
    return QStringLiteral("--") + QLatin1String(name) + QLatin1Char('=') + value;
  };
  const QString base_url = given(switches::kApiBaseUrl);
  if (!base_url.isEmpty()) command << with_value(switches::kApiBaseUrl, base_url);
  if (command_line.HasSwitch(QLatin1String(switches::kEnableTestEnvironment)))
    command << QStringLiteral("--") + QLatin1String(switches::kEnableTestEnvironment);
  const QString proxy = given(switches::kEnableHttpProxy);
  if (!proxy.isEmpty()) command << with_value(switches::kEnableHttpProxy, proxy);
  const QString config = AppConfig::FilePath(command_line);
  const bool config_chosen = command_line.HasSwitch(QLatin1String(switches::kConfigFile)) ||
                             !qEnvironmentVariable("QUILLET_CONFIG").isEmpty();
  if (config_chosen && QFileInfo(config).isFile())
    command << with_value(switches::kConfigFile, QFileInfo(config).absoluteFilePath());
  command << warned << QStringLiteral("--scheduled");
  return command;
}

// The schedule and the warned restart's switches for its command line; false with `why` on a
// usage error.
bool ReadSchedule(CommandContext* context, RestartSchedule* schedule, QStringList* warned,
                  QString* why) {
  const SwitchValues values = ReadSwitchValues(
      QStringList{QStringLiteral("at"), QStringLiteral("days"), QStringLiteral("name")} +
      WarnedRestartValueSwitches());
  *why = values.error;
  if (!why->isEmpty()) return false;
  const QString usage = QStringLiteral(
      "Usage: schedule restart --at HH:MM [--days mon,tue,...] [--name NAME] [--countdown 10m "
      "[--message TEXT]] [--when-empty [--max-wait 1h]]");
  if (!OnlySwitchValues(context->arguments(), values)) {
    *why =
        StrayArgumentText(StrayArgument(context->arguments(), values)) + QLatin1Char(' ') + usage;
    return false;
  }
  if (!values.Has(QStringLiteral("at"))) {
    *why = usage;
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
  // Checked now as the restart will check them, so that a timer never runs a usage error.
  WarnedRestartPlan plan;
  if (WarnedRestartAsked() && !ReadWarnedRestartPlan(values, &plan, why)) return false;
  *warned = WarnedRestartArguments(values);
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

void WriteAndEnable(CommandContext* context, const RestartSchedule& schedule,
                    const QStringList& warned) {
  QString why;
  if (!WriteSchedule(SystemdUserFolder(), schedule, ScheduledCommand(warned), &why))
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
  if (QString unsupported; !SchedulesSupported(&unsupported))
    return context->Finish(Outcome(kExitFailed, unsupported));
  RestartSchedule schedule;
  QStringList warned;
  QString why;
  if (!ReadSchedule(context, &schedule, &warned, &why))
    return context->Finish(Outcome(kExitUsage, why));
  // The timer runs without a terminal and without QUILLET_SERIAL: only a remembered serial works.
  SerialStore::Recall(context, [context, schedule, warned](const SerialStore::Answer& answer) {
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
    WriteAndEnable(context, schedule, warned);
  });
}

void RunScheduleList(CommandContext* context) {
  if (QString unsupported; !SchedulesSupported(&unsupported))
    return context->Finish(Outcome(kExitFailed, unsupported));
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
  if (QString unsupported; !SchedulesSupported(&unsupported))
    return context->Finish(Outcome(kExitFailed, unsupported));
  const QString name = context->arguments().value(0);
  QString why;
  // A name no schedule can have (an empty one too) is a mistake in the command line.
  if (!IsValidScheduleName(name)) {
    return context->Finish(Outcome(
        kExitUsage, QStringLiteral("\"%1\" is not a schedule's name: 1 to 64 letters, digits, "
                                   "\"-\" or \"_\" (see schedule list).")
                        .arg(PlainText(name))));
  }
  // A running timer is stopped and disabled first; the files go in every case.
  if (UserManagerRunning())
    RunSystemctl({QStringLiteral("disable"), QStringLiteral("--now"), TimerUnitName(name)}, &why);
  if (!RemoveSchedule(SystemdUserFolder(), name, &why))
    return context->Finish(Outcome(kExitFailed, why));
  if (UserManagerRunning()) RunSystemctl({QStringLiteral("daemon-reload")}, &why);
  context->Finish(Outcome(kExitOk, QStringLiteral("Removed the schedule %1.").arg(name)));
}

}  // namespace

QList<CliCommand> ScheduleCommands() {
  QList<CliCommand> commands = {
      {"schedule", "restart", "--at HH:MM [--days D] [--name N] [--countdown T]", 0, std::nullopt,
       ScheduleRestartSummary(), &RunScheduleRestart},
      {"schedule", "list", "", 0, std::nullopt, "show the scheduled restarts and their next run",
       &RunScheduleList},
      {"schedule", "remove", "NAME", 1, std::nullopt, "remove a scheduled restart",
       &RunScheduleRemove},
  };
  for (CliCommand& command : commands) command.needs_serial = false;
  // The values of --at, --days and --name, and of --countdown, --message and --max-wait.
  commands[0].max_argument_count = 6;
  return commands;
}

}  // namespace quillet::cli
