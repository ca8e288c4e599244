// Bringing the window to the front when a second start asks for it: raised and given the input
// focus without being moved or resized. On X11 the focus request carries the server's current time,
// because the last event time the toolkit knows may be older than another program's focus change
// (the wake arrives over a local socket, not as an X event). On Windows it is set topmost and at
// once not topmost again. UI thread.
#pragma once

class QWidget;

namespace quillet {

void BringToFront(QWidget* window);

}  // namespace quillet
