/*
 * Supplies a base implementation of the posting interface and a process-wide TaskHelper that
 * forwards each of its calls to OstlerThread. The base methods ignore their arguments, never run
 * the tasks and return true. GetInstance creates the helper once under std::call_once and
 * registers its deletion with the at-exit manager.
 */
#include "base/task_helper.h"

#include "base/at_exit_manager.h"

#include <mutex>

namespace quillet {

bool TaskHelperInterface::PostTask(int, const Location&, Task) { return true; }
bool TaskHelperInterface::PostDelayedTask(int, const Location&, Task, int) { return true; }
bool TaskHelperInterface::PostTaskAndReply(int, const Location&, Task, Task) { return true; }
bool TaskHelperInterface::PostPoolTask(const Location&, Task) { return true; }
bool TaskHelperInterface::PostPoolTaskAndReply(const Location&, Task, Task) { return true; }
bool TaskHelperInterface::IsCurrentThread(int) { return true; }

TaskHelper* TaskHelper::GetInstance() {
  static TaskHelper* instance = nullptr;
  static std::once_flag once;
  // call_once makes concurrent first calls create exactly one helper; after the at-exit callback
  // has run, instance is null and later calls return null, because the once flag is already spent.
  std::call_once(once, [] {
    instance = new TaskHelper;
    // Without an at-exit manager the helper lives as long as the process.
    AtExitManager::RegisterCallback([] {
      delete instance;
      instance = nullptr;
    });
  });
  return instance;
}

bool TaskHelper::PostTask(int identifier, const Location& from, Task task) {
  return OstlerThread::PostTask(identifier, from, std::move(task));
}
bool TaskHelper::PostDelayedTask(int identifier, const Location& from, Task task, int delay_ms) {
  return OstlerThread::PostDelayedTask(identifier, from, std::move(task), delay_ms);
}
bool TaskHelper::PostTaskAndReply(int identifier, const Location& from, Task task, Task reply) {
  return OstlerThread::PostTaskAndReply(identifier, from, std::move(task), std::move(reply));
}
bool TaskHelper::PostPoolTask(const Location& from, Task task) {
  return OstlerThread::PostPoolTask(from, std::move(task));
}
bool TaskHelper::PostPoolTaskAndReply(const Location& from, Task task, Task reply) {
  return OstlerThread::PostPoolTaskAndReply(from, std::move(task), std::move(reply));
}
bool TaskHelper::IsCurrentThread(int identifier) {
  return OstlerThread::IsCurrentThread(identifier);
}

}  // namespace quillet
