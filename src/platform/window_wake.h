// Brings this user's running window to the front from another program (quillet-cli, when the owner
// clicks one of its desktop notifications), through the wake request a second start of the window
// sends. Any thread that may block briefly; the main thread in quillet-cli.
#pragma once

namespace quillet {

// The window class name the window's single instance is known by.
inline constexpr char kWindowClassName[] = "quillet_class";

// True when a running window took the request; false when none runs (or it did not answer).
bool WakeRunningWindow();

}  // namespace quillet
