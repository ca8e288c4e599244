// The restart cool-down: after an answer to an operation that restarts the server, further server
// operations are refused for three minutes. With a record file the last restart is shared with our
// other programs (the window, quillet-cli, scheduled and watched restarts): each mark writes it and
// each check reads it. The clock is injected so tests set the time. One per window or command;
// the thread that made it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quillet {

class RestartCooldown {
 public:
  static constexpr qint64 kSeconds = 180;
  // A recorded restart further ahead of the clock than this is not believed, so that a broken
  // record cannot block restarts for good.
  static constexpr qint64 kMaxRecordAheadSeconds = 24 * 60 * 60;
  // Seconds since 1970-01-01 UTC.
  using Clock = std::function<qint64()>;

  // `record_path` empty: the cool-down lives as long as this object and is not shared.
  explicit RestartCooldown(Clock clock = {}, QString record_path = {});

  // True when more than 180 seconds have passed since the last mark here and since the recorded
  // one (or there was none). A clock that went back counts as inside the cool-down.
  bool Allowed() const;
  // Seconds until Allowed() turns true (0 when it is already); at most kSeconds + 1, also when the
  // clock went back.
  qint64 SecondsLeft() const;
  void Mark();
  // The last mark made through this object (0 when none).
  qint64 last_restart_time() const { return last_restart_time_; }
  const QString& record_path() const { return record_path_; }

 private:
  bool Inside(qint64 now, qint64 restart_time) const;

  Clock clock_;
  QString record_path_;
  qint64 last_restart_time_ = 0;
};

}  // namespace quillet
