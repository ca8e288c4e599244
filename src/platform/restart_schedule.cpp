/*
 * Turns a restart schedule (a name, an hour and minute, and optional weekdays) into a pair of
 * systemd user units, and reads those units back. WriteSchedule checks the name, then builds the
 * service text with each command argument escaped for a unit file. It writes that service before
 * the timer, whose OnCalendar= value comes from CalendarExpression. ListSchedules finds the timers
 * by their prefix and suffix, recovers each name from the file name and the time and days from
 * OnCalendar=, and passes over timers of any other form. RemoveSchedule deletes the enablement
 * link, the timer and the service, while NextRun works out the next firing time in memory.
 */
#include "platform/restart_schedule.h"

#include "platform/owner_only_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillet {
namespace {

// Indexed by QDate::dayOfWeek() - 1; these lowercase three-letter names are the form
// RestartSchedule::days holds.
constexpr const char* kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// A unit's file name is this prefix, the schedule name and a suffix; ListSchedules strips both
// ends to recover the name.
constexpr char kUnitPrefix[] = "quillet-restart-";
constexpr char kTimerSuffix[] = ".timer";
// The largest unit file we read back.
constexpr qint64 kMaxUnitBytes = 16 * 1024;

// Capitalises the first letter for the OnCalendar= value, so "mon" becomes "Mon".
QString TitleDay(const QString& day) { return day.left(1).toUpper() + day.mid(1); }

int DayNumber(const QString& day) {  // 1 (Monday) to 7, as QDate::dayOfWeek
  for (int i = 0; i < 7; ++i)
    if (day == QLatin1String(kDayNames[i])) return i + 1;
  // Any other text gives 0, which ParseScheduleDays treats as an error.
  return 0;
}

// One argument of ExecStart=, quoted when it holds a space. Characters that a unit file would
// read as a line end, a quote, an escape, a specifier or a variable are refused or doubled.
bool ExecArgument(const QString& argument, QString* out, QString* why) {
  // An empty argument is refused because an unquoted empty word cannot be written into the line.
  if (argument.isEmpty()) {
    *why = QStringLiteral("an empty argument");
    return false;
  }
  QString escaped;
  for (const QChar c : argument) {
    // Control characters, DEL, both quote marks, backslash and ';' are refused outright rather
    // than escaped; the message swaps control characters for "?" so it stays on one line.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"') ||
        c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char(';')) {
      *why =
          QStringLiteral("\"%1\" holds a character a unit file cannot carry safely")
              .arg(QString(argument).replace(
                  QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral("?")));
      return false;
    }
    // '%' and '$' are doubled so they are read as literal characters ("50%" becomes "50%%").
    // Afterwards an argument holding a space is wrapped in double quotes, so /opt/my app becomes
    // "/opt/my app".
    if (c == QLatin1Char('%') || c == QLatin1Char('$')) escaped += c;
    escaped += c;
  }
  *out =
      escaped.contains(QLatin1Char(' ')) ? QLatin1Char('"') + escaped + QLatin1Char('"') : escaped;
  return true;
}

bool WriteUnit(const QString& path, const QString& text, QString* why) {
  // The systemd user folder is shared with other programs' units: only the unit is ours.
  QString error;
  // The unit replaces an old one only once fully written, and a replaced unit keeps its mode.
  if (WriteFileAtomically(path, text.toUtf8(), FileModeRule::kOwnerOnlyWhenNew, &error))
    return true;
  *why = QStringLiteral("%1 cannot be written: %2").arg(path, error);
  return false;
}

// Reads back the OnCalendar value we wrote; false for a timer of another form.
bool ParseCalendar(const QString& value, RestartSchedule* schedule) {
  // Matches only the shape CalendarExpression writes: optional days, then "*-*-* HH:MM:00", such
  // as "Mon,Fri *-*-* 04:30:00". Seconds other than 00, or any other calendar form, fail.
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
      QStringLiteral("(?:([A-Za-z,]+) )?\\*-\\*-\\* ([0-9][0-9]):([0-9][0-9]):00")));
  const QRegularExpressionMatch match = pattern.match(value);
  if (!match.hasMatch()) return false;
  QString why;
  // The days go through the same parser as user input; an absent day list leaves `days` empty,
  // meaning every day.
  if (!match.captured(1).isEmpty() && !ParseScheduleDays(match.captured(1), &schedule->days, &why))
    return false;
  // ParseScheduleTime checks the ranges, so "25:00:00" matches the pattern but fails here.
  return ParseScheduleTime(match.captured(2) + QLatin1Char(':') + match.captured(3),
                           &schedule->hour, &schedule->minute);
}

}  // namespace

bool ParseScheduleTime(const QString& text, int* hour, int* minute) {
  // One- or two-digit hours and exactly two-digit minutes: "4:05" gives 4 and 5, while "04:5"
  // fails.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2}):([0-9][0-9])")));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  const int h = match.captured(1).toInt();
  const int m = match.captured(2).toInt();
  // Out-of-range values return false before *hour and *minute are touched.
  if (h > 23 || m > 59) return false;
  *hour = h;
  *minute = m;
  return true;
}

bool ParseScheduleDays(const QString& text, QStringList* days, QString* why) {
  QList<int> numbers;
  // Each part is trimmed and lowercased, so " Mon, TUE" is accepted; an empty part, as from a
  // trailing comma, gives DayNumber 0 and fails.
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString day = part.trimmed().toLower();
    const int number = DayNumber(day);
    if (number == 0) {
      *why = QStringLiteral(
          "Days are a comma-separated list of mon, tue, wed, thu, fri, sat, "
          "sun.");
      return false;
    }
    // Duplicates are dropped and the sort puts the days in Monday-first order, so "sun,mon,mon"
    // becomes mon, sun.
    if (!numbers.contains(number)) numbers << number;
  }
  std::sort(numbers.begin(), numbers.end());
  days->clear();
  // All seven days collapse to an empty list, the same as giving no days, so the calendar
  // expression gets no weekday part.
  if (numbers.size() == 7) return true;  // every day
  for (int number : numbers) *days << QLatin1String(kDayNames[number - 1]);
  return true;
}

bool IsValidScheduleName(const QString& name) {
  // From 1 to 64 characters, with no dots or separators, because the name becomes part of unit
  // file names.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
  return pattern.match(name).hasMatch();
}

QString DefaultScheduleName(const RestartSchedule& schedule) {
  // The zero-padded time, then each day in turn: 4:30 on mon and fri gives "0430-mon-fri".
  QString name = QStringLiteral("%1%2")
                     .arg(schedule.hour, 2, 10, QLatin1Char('0'))
                     .arg(schedule.minute, 2, 10, QLatin1Char('0'));
  for (const QString& day : schedule.days) name += QLatin1Char('-') + day;
  return name;
}

QString CalendarExpression(const RestartSchedule& schedule) {
  QStringList days;
  for (const QString& day : schedule.days) days << TitleDay(day);
  const QString time = QStringLiteral("*-*-* %1:%2:00")
                           .arg(schedule.hour, 2, 10, QLatin1Char('0'))
                           .arg(schedule.minute, 2, 10, QLatin1Char('0'));
  // With no days the expression is the time alone ("*-*-* 04:30:00"); with days it is "Mon,Fri
  // *-*-* 04:30:00".
  return days.isEmpty() ? time : days.join(QLatin1Char(',')) + QLatin1Char(' ') + time;
}

QDateTime NextRun(const RestartSchedule& schedule, const QDateTime& now) {
  const QTime time(schedule.hour, schedule.minute);
  // Offsets 0 to 7 run from today to the same weekday next week, so a time already past today on a
  // one-day schedule is found a week later.
  for (int offset = 0; offset <= 7; ++offset) {
    const QDate date = now.date().addDays(offset);
    const QString day = QLatin1String(kDayNames[date.dayOfWeek() - 1]);
    if (!schedule.days.isEmpty() && !schedule.days.contains(day)) continue;
    // The candidate takes now's time spec, so both sides of the comparison are in the same zone.
    const QDateTime candidate(date, time, now.timeSpec());
    if (candidate > now) return candidate;
  }
  // An invalid QDateTime comes back only when nothing matched, for example when `days` holds no
  // known day name.
  return {};
}

QString SystemdUserFolder() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset or relative XDG_CONFIG_HOME falls back to ~/.config; the units go in its systemd/user
  // folder.
  if (config.isEmpty() || !QDir::isAbsolutePath(config))
    config = QDir::home().filePath(QStringLiteral(".config"));
  return QDir(config).filePath(QStringLiteral("systemd/user"));
}

QString TimerUnitName(const QString& name) {
  return QLatin1String(kUnitPrefix) + name + QLatin1String(kTimerSuffix);
}

QString ServiceUnitName(const QString& name) {
  return QLatin1String(kUnitPrefix) + name + QStringLiteral(".service");
}

bool ServiceUnitText(const RestartSchedule& schedule, const QStringList& command, QString* text,
                     QString* why) {
  // The program must be an absolute path, and this is checked before any argument is escaped.
  if (command.isEmpty() || !QDir::isAbsolutePath(command.first())) {
    *why = QStringLiteral("the program's path is not absolute");
    return false;
  }
  QStringList arguments;
  for (const QString& argument : command) {
    QString quoted;
    // One refused argument stops the whole text, with `why` already set by ExecArgument.
    if (!ExecArgument(argument, &quoted, why)) return false;
    arguments << quoted;
  }
  *text = QStringLiteral(
              "# Written by quillet-cli schedule restart; remove it with: quillet-cli schedule "
              "remove %1\n"
              "[Unit]\n"
              "Description=Restart the rented Palworld server (quillet schedule %1)\n"
              "\n"
              "[Service]\n"
              "Type=oneshot\n"
              "ExecStart=%2\n")
              .arg(schedule.name, arguments.join(QLatin1Char(' ')));
  return true;
}

QString TimerUnitText(const RestartSchedule& schedule) {
  // Unit= names the service explicitly. WantedBy=timers.target is where enabling the timer links
  // it, under timers.target.wants, which is the link RemoveSchedule deletes.
  return QStringLiteral(
             "# Written by quillet-cli schedule restart; remove it with: quillet-cli schedule "
             "remove %1\n"
             "[Unit]\n"
             "Description=Restart the rented Palworld server on schedule %1\n"
             "\n"
             "[Timer]\n"
             "OnCalendar=%2\n"
             "Unit=%3\n"
             "\n"
             "[Install]\n"
             "WantedBy=timers.target\n")
      .arg(schedule.name, CalendarExpression(schedule), ServiceUnitName(schedule.name));
}

bool WriteSchedule(const QString& folder, const RestartSchedule& schedule,
                   const QStringList& command, QString* why) {
  // The name is checked first because it goes into both file names and unit text.
  if (!IsValidScheduleName(schedule.name)) {
    *why = QStringLiteral("A schedule's name is 1 to 64 letters, digits, \"-\" or \"_\".");
    return false;
  }
  QString service;
  // The service text is built before anything touches the disk, so a refused command leaves no
  // files behind.
  if (!ServiceUnitText(schedule, command, &service, why)) return false;
  const QDir dir(folder);
  // mkpath(".") creates the folder and its parents, and it succeeds when they already exist.
  if (!dir.mkpath(QStringLiteral("."))) {
    *why = QStringLiteral("the folder %1 cannot be created").arg(folder);
    return false;
  }
  const QString timer_path = dir.filePath(TimerUnitName(schedule.name));
  // Only the timer's presence counts as an existing schedule; a service file found alone is
  // overwritten.
  if (QFileInfo::exists(timer_path)) {
    *why = QStringLiteral("A schedule named %1 exists; remove it first.").arg(schedule.name);
    return false;
  }
  // The service first: a timer never points at a unit that is not there.
  return WriteUnit(dir.filePath(ServiceUnitName(schedule.name)), service, why) &&
         WriteUnit(timer_path, TimerUnitText(schedule), why);
}

QList<RestartSchedule> ListSchedules(const QString& folder) {
  QList<RestartSchedule> schedules;
  const QDir dir(folder);
  // Files matching quillet-restart-*.timer, sorted by name.
  const QStringList timers =
      dir.entryList({QLatin1String(kUnitPrefix) + QLatin1Char('*') + QLatin1String(kTimerSuffix)},
                    QDir::Files, QDir::Name);
  for (const QString& file_name : timers) {
    RestartSchedule schedule;
    // The lengths come from sizeof minus the terminating NUL, so "quillet-restart-0430-mon.timer"
    // gives "0430-mon".
    schedule.name = file_name.mid(qsizetype(sizeof kUnitPrefix - 1));
    schedule.name.chop(qsizetype(sizeof kTimerSuffix - 1));
    // Names that WriteSchedule could not have made are skipped.
    if (!IsValidScheduleName(schedule.name)) continue;
    QFile file(dir.filePath(file_name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    // At most kMaxUnitBytes are read, so only the start of a larger file is looked at.
    const QString text = QString::fromUtf8(file.read(kMaxUnitBytes));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      // Only the first OnCalendar= line counts: the break ends the search whether or not it
      // parsed, so a timer of another form is left out.
      if (!line.startsWith(QLatin1String("OnCalendar="))) continue;
      if (ParseCalendar(line.mid(11).trimmed(), &schedule)) schedules << schedule;
      break;
    }
  }
  return schedules;
}

bool RemoveSchedule(const QString& folder, const QString& name, QString* why) {
  const QDir dir(folder);
  // An invalid name is reported as missing, so it never becomes part of a file path.
  if (!IsValidScheduleName(name) || !QFileInfo::exists(dir.filePath(TimerUnitName(name)))) {
    *why = QStringLiteral("There is no schedule named %1.").arg(name);
    return false;
  }
  // The enablement link goes first, then the timer, then the service; the loop stops at the first
  // failure, so a timer is never left pointing at a removed service.
  const QStringList paths = {
      dir.filePath(QStringLiteral("timers.target.wants/") + TimerUnitName(name)),
      dir.filePath(TimerUnitName(name)), dir.filePath(ServiceUnitName(name))};
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // Absent entries are skipped, and isSymLink catches a dangling enablement link that exists()
    // reports as missing.
    if (!info.exists() && !info.isSymLink()) continue;
    if (!QFile::remove(path)) {
      *why = QStringLiteral("%1 cannot be removed").arg(path);
      return false;
    }
  }
  return true;
}

}  // namespace quillet
