// The program's icon for its windows and the task bar, and its desktop identity: the skin's product
// picture at the sizes desktops ask for, and the desktop entry's id through which Wayland and X11
// desktops group the window with its menu entry. UI thread, once the skin archive is set.
#pragma once

#include <QIcon>

namespace quillet {

inline constexpr char kProductIconImage[] = "product_icon.svg";

// The product picture drawn at 16, 24, 32, 48, 64, 128 and 256 pixels; a null icon when the skin
// has no such picture.
QIcon ProductIcon();

// Sets the application's window icon and desktop file name (the desktop entry's id).
void ApplyDesktopIdentity();

}  // namespace quillet
