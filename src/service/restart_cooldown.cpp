/*
 * Allowed and SecondsLeft check the clock against two restart times: the one marked through this
 * object and the one read from the shared record file. Mark updates both. The file is read again
 * on each check, so marks made by other programs count.
 */
#include "service/restart_cooldown.h"

#include "service/restart_record.h"

#include <QDateTime>
#include <QtDebug>

#include <algorithm>

namespace quillet {

RestartCooldown::RestartCooldown(Clock clock, QString record_path)
    : clock_(std::move(clock)), record_path_(std::move(record_path)) {
  if (!clock_) clock_ = [] { return QDateTime::currentSecsSinceEpoch(); };
}

bool RestartCooldown::Inside(qint64 now, qint64 restart_time) const {
  // The bound is inclusive: exactly 180 seconds after a restart is still inside. A negative
  // difference (the clock went back) is also inside.
  return now - restart_time <= kSeconds;
}

bool RestartCooldown::Allowed() const {
  const qint64 now = clock_();
  if (Inside(now, last_restart_time_)) return false;
  if (record_path_.isEmpty()) return true;
  const std::optional<qint64> recorded = ReadRestartRecord(record_path_);
  // A missing record does not block. Neither does one more than a day ahead of now.
  if (!recorded || *recorded - now > kMaxRecordAheadSeconds) return true;
  return !Inside(now, *recorded);
}

qint64 RestartCooldown::SecondsLeft() const {
  const qint64 now = clock_();
  qint64 left = 0;
  const auto consider = [&](qint64 restart_time) {
    // Example: a restart at 1000 with now at 1100 gives 181 - 100 = 81 seconds left. The min caps
    // the result at 181 when the clock went back.
    if (Inside(now, restart_time))
      left = std::max(left, std::min(kSeconds + 1 - (now - restart_time), kSeconds + 1));
  };
  consider(last_restart_time_);
  if (!record_path_.isEmpty()) {
    const std::optional<qint64> recorded = ReadRestartRecord(record_path_);
    if (recorded && *recorded - now <= kMaxRecordAheadSeconds) consider(*recorded);
  }
  return left;
}

void RestartCooldown::Mark() {
  last_restart_time_ = clock_();
  if (record_path_.isEmpty()) return;
  QString error;
  if (!WriteRestartRecord(record_path_, last_restart_time_, &error))
    qWarning() << "The time of the restart could not be recorded for other programs:" << error;
}

}  // namespace quillet
