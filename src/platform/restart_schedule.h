// Scheduled restarts as systemd user units: a timer and a oneshot service per schedule,
// "quillet-restart-NAME.timer/.service" in the user's systemd folder under the XDG config home.
// Every value that goes into a unit is checked first (name: letters, digits, "-" and "_"; time
// HH:MM; days from a fixed list; the program path and its switches free of anything a unit file
// would read as more than one value), so that no input can add a line to a unit. Any thread;
// callers do not share a schedule. Windows has no systemd: SchedulesSupported refuses there.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillet {

struct RestartSchedule {
  QString name;
  int hour = 0;
  int minute = 0;
  QStringList days;  // "mon" ... "sun" in week order, each once; empty: every day
};

// "HH:MM" with hours 00-23 and minutes 00-59 (one-digit hours allowed).
bool ParseScheduleTime(const QString& text, int* hour, int* minute);
// A comma-separated list of mon, tue, wed, thu, fri, sat, sun (any case); false with `why`.
bool ParseScheduleDays(const QString& text, QStringList* days, QString* why);
// 1 to 64 letters, digits, "-" or "_".
bool IsValidScheduleName(const QString& name);
// "0430" for every day, "0430-mon-fri" for some days.
QString DefaultScheduleName(const RestartSchedule& schedule);

// The timer's OnCalendar value: "*-*-* 04:30:00" or "Mon,Fri *-*-* 04:30:00".
QString CalendarExpression(const RestartSchedule& schedule);
// The next time the schedule runs after `now` (local time).
QDateTime NextRun(const RestartSchedule& schedule, const QDateTime& now);

// $XDG_CONFIG_HOME/systemd/user when that is an absolute path, else ~/.config/systemd/user.
QString SystemdUserFolder();
QString TimerUnitName(const QString& name);
QString ServiceUnitName(const QString& name);

// The unit files' text. `command` is the program and its arguments; false with `why` when one
// cannot be written safely into a unit.
bool ServiceUnitText(const RestartSchedule& schedule, const QStringList& command, QString* text,
                     QString* why);
QString TimerUnitText(const RestartSchedule& schedule);

// Writes both units into `folder` (created when missing); each file is replaced only when
// complete. Refuses a name that is taken.
bool WriteSchedule(const QString& folder, const RestartSchedule& schedule,
                   const QStringList& command, QString* why);
// The schedules whose timers are in `folder`, by name.
QList<RestartSchedule> ListSchedules(const QString& folder);
// Removes both units and the timer's enable link; false with `why` when there is no such
// schedule or a file cannot be removed.
bool RemoveSchedule(const QString& folder, const QString& name, QString* why);

// Whether this system has the timers the schedules are made of (Linux: systemd user timers);
// false on Windows, with `why` telling the user what to do instead.
bool SchedulesSupported(QString* why);
// The help text of "schedule restart", naming what it makes on this system (or that it refuses).
const char* ScheduleRestartSummary();

// A systemd user manager runs for this user (its private socket is in the runtime folder).
bool UserManagerRunning();

}  // namespace quillet
