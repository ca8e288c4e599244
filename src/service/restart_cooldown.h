// The restart cool-down: after an answer to an operation that restarts the server, further server
// operations are refused for three minutes. The clock is injected so tests set the time. One per
// window; UI thread.
#pragma once

#include <QtGlobal>

#include <functional>

namespace quillet {

class RestartCooldown {
 public:
  static constexpr qint64 kSeconds = 180;
  // Seconds since 1970-01-01 UTC.
  using Clock = std::function<qint64()>;

  explicit RestartCooldown(Clock clock = {});

  // True when more than 180 seconds have passed since the last mark (or there was none). A clock
  // that went back counts as inside the cool-down.
  bool Allowed() const;
  void Mark();
  qint64 last_restart_time() const { return last_restart_time_; }

 private:
  Clock clock_;
  qint64 last_restart_time_ = 0;
};

}  // namespace quillet
