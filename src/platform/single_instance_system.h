// What each system does for SingleInstance (single_instance_posix.cpp, _windows.cpp); the rule
// that joins the steps is the same everywhere (single_instance.cpp). UI thread.
#pragma once

#include "platform/single_instance.h"

#include <functional>
#include <memory>

namespace quillet {

class SingleInstance::System {
 public:
  enum class WakeResult { kWoke, kNoAnswer, kNoWindow };

  static std::unique_ptr<System> Make(const QString& name, const QString& directory);
  virtual ~System() = default;

  // Takes the instance's lock (Linux) or makes its named mutex (Windows). True when no other
  // instance holds it, and also when it cannot be had at all (the start goes on).
  virtual bool TakeFirst() = 0;
  // Asks the running instance's window to come to the front.
  virtual WakeResult WakeRunningInstance() = 0;
  // Ends an instance that holds the lock without a window, waiting at most `kill_wait_ms`, and
  // takes its place.
  virtual void TakeOverFromStale(int kill_wait_ms) = 0;
  virtual bool Listen(std::function<void()> on_wake) = 0;
};

}  // namespace quillet
