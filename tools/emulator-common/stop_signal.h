// A process-wide stop flag with waits that end early when it is raised, so that stalled answers
// never hold a stopping emulator. Any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace emulator {

class StopSignal {
 public:
  void Raise();
  bool raised() const;
  // Waits `ms` milliseconds or until the flag is raised; returns false when it was raised.
  bool SleepFor(int ms);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool raised_ = false;
};

}  // namespace emulator
