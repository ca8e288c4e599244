/*
 * Decides what a start does from the system part's answers. A taken lock makes this instance
 * first. A window that answered, or one too busy to answer, counts as woken. Only when no window
 * listens is the holder ended and kFirst returned, whether or not the lock was then taken.
 */
#include "platform/single_instance.h"

#include "platform/single_instance_system.h"

#include <QDebug>

namespace quillet {

SingleInstance::SingleInstance(const QString& name, const QString& directory)
    : system_(System::Make(name, directory)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::Acquire(int kill_wait_ms) {
  if (system_->TakeFirst()) return Outcome::kFirst;
  switch (system_->WakeRunningInstance()) {
    case System::WakeResult::kWoke:
      return Outcome::kWokeOther;
    case System::WakeResult::kNoAnswer:
      // It shows a window, however slow it is now: never ended.
      qWarning() << "The running instance did not answer in time; it is left running";
      return Outcome::kWokeOther;
    case System::WakeResult::kNoWindow:
      break;
  }
  system_->TakeOverFromStale(kill_wait_ms);
  return Outcome::kFirst;
}

bool SingleInstance::Listen(std::function<void()> on_wake) {
  return system_->Listen(std::move(on_wake));
}

// Never takes the lock. A busy window that gives no answer counts as false here, while Acquire
// counts it as woken.
bool SingleInstance::WakeRunning() {
  return system_->WakeRunningInstance() == System::WakeResult::kWoke;
}

}  // namespace quillet
