/*
 * Each new manager becomes current and remembers the previous one, so callbacks go to the newest
 * manager, and destroying it runs them and restores the previous one.
 */
#include "base/at_exit_manager.h"

namespace quillet {
namespace {
AtExitManager* g_current = nullptr;
}

AtExitManager::AtExitManager() : previous_(g_current) { g_current = this; }

AtExitManager::~AtExitManager() {
  ProcessCallbacksNow();
  g_current = previous_;
}

bool AtExitManager::RegisterCallback(std::function<void()> callback) {
  if (!g_current) return false;
  QMutexLocker locker(&g_current->lock_);
  g_current->callbacks_.push_back(std::move(callback));
  return true;
}

void AtExitManager::ProcessCallbacksNow() {
  if (!g_current) return;
  std::vector<std::function<void()>> callbacks;
  {
    QMutexLocker locker(&g_current->lock_);
    // Swapping the list out under the lock lets callbacks register new ones without waiting on the
    // lock; those land in the emptied list for a later run.
    callbacks.swap(g_current->callbacks_);
  }
  for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) (*it)();
}

}  // namespace quillet
