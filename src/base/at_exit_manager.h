// Runs registered clean-up callbacks, newest first, when it is destroyed or asked to. Owned by the
// start-up delegate; process-wide single objects register their deletion here. Any thread.
#pragma once

#include <QMutex>

#include <functional>
#include <vector>

namespace quillet {

class AtExitManager {
 public:
  AtExitManager();
  ~AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;

  // Registers with the current manager; returns false (and the callback never runs) when none
  // exists.
  static bool RegisterCallback(std::function<void()> callback);
  static void ProcessCallbacksNow();

 private:
  QMutex lock_;
  std::vector<std::function<void()>> callbacks_;
  AtExitManager* previous_;
};

}  // namespace quillet
