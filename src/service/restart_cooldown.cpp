#include "service/restart_cooldown.h"

#include <QDateTime>

namespace quillet {

RestartCooldown::RestartCooldown(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return QDateTime::currentSecsSinceEpoch(); };
}

bool RestartCooldown::Allowed() const {
  const qint64 elapsed = clock_() - last_restart_time_;
  return elapsed > kSeconds;
}

void RestartCooldown::Mark() { last_restart_time_ = clock_(); }

}  // namespace quillet
