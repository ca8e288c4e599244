#include "platform/window_wake.h"

namespace quillet {

// The window does not run on Windows yet, and the notifications there have no service to click.
bool WakeRunningWindow() { return false; }

}  // namespace quillet
