// What a warned restart tells the players and when; see restart_countdown.h.
#include "game/restart_countdown.h"

namespace quillet {
namespace {

// Seconds left, largest first, so CountdownMarks keeps that order.
constexpr int kMarks[] = {600, 300, 180, 120, 60, 30, 10};
// 24 hours in seconds, the upper bound of ParseDuration.
constexpr int kMaxDuration = 24 * 3600;

}  // namespace

QList<int> CountdownMarks(int countdown_seconds) {
  QList<int> marks;
  if (countdown_seconds <= 0) return marks;
  // The start comes first even when it is not a mark: 150 gives 150, 120, 60, 30, 10. 600 gives
  // 600, 300, ... with no second 600, since only marks strictly below it are added.
  marks << countdown_seconds;
  for (int mark : kMarks)
    if (mark < countdown_seconds) marks << mark;
  return marks;
}

QString TimeLeftText(int seconds) {
  const int minutes = seconds / 60;
  const int rest = seconds % 60;
  QStringList parts;
  if (minutes > 0) parts << QStringLiteral("%1 minute%2").arg(minutes).arg(minutes == 1 ? "" : "s");
  // Seconds are shown when some remain or when there are no minutes, so 0 gives "0 seconds" and
  // 120 gives "2 minutes".
  if (rest > 0 || minutes == 0)
    parts << QStringLiteral("%1 second%2").arg(rest).arg(rest == 1 ? "" : "s");
  return parts.join(QLatin1Char(' '));
}

QString CountdownAnnouncement(const QString& owner_words, int seconds_left) {
  const QString left = TimeLeftText(seconds_left);
  // Owner words made only of spaces count as none and get the default text.
  if (!owner_words.trimmed().isEmpty())
    return QStringLiteral("%1 (restart in %2)").arg(owner_words.trimmed(), left);
  return QStringLiteral("The server restarts in %1. The world is saved first.").arg(left);
}

bool ParseDuration(const QString& text, int* seconds) {
  QString number = text.trimmed().toLower();
  int unit = 1;
  if (number.endsWith(QLatin1Char('s'))) {
    number.chop(1);
  } else if (number.endsWith(QLatin1Char('m'))) {
    number.chop(1);
    unit = 60;
  } else if (number.endsWith(QLatin1Char('h'))) {
    number.chop(1);
    unit = 3600;
  }
  bool ok = false;
  // The unit suffix is removed before toLongLong, so "10m" becomes 10 times 60 = 600, while "1.5m"
  // fails to parse.
  const qint64 value = number.toLongLong(&ok) * unit;
  if (!ok || value < 1 || value > kMaxDuration) return false;
  *seconds = static_cast<int>(value);
  return true;
}

}  // namespace quillet
