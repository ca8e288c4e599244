/*
 * Wakes the running window through a temporary SingleInstance keyed on the window's class and
 * runtime folder.
 */
#include "platform/window_wake.h"

#include "platform/paths.h"
#include "platform/single_instance.h"

namespace quillet {

bool WakeRunningWindow() {
  SingleInstance window(QString::fromLatin1(kWindowClassName), RuntimeDirectory());
  return window.WakeRunning();
}

}  // namespace quillet
