// Stop flag with interruptible waits; see stop_signal.h.
#include "stop_signal.h"

#include <chrono>

namespace emulator {

void StopSignal::Raise() {
  {
    // The flag is set under the mutex so that a waiter cannot check it and then miss the
    // notification. notify_all runs after the lock is released.
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::raised() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return raised_;
}

bool StopSignal::SleepFor(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for with a predicate returns the predicate's value, which is true when the flag was
  // raised, so the result is negated. A flag raised before the call returns false at once.
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_; });
}

}  // namespace emulator
