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

// Sets the application's desktop file name (the desktop entry's id), before any window exists.
void ApplyDesktopIdentity();

// Sets the application's window icon, which every window shows. Drawing seven sizes and handing
// them to the display costs about a tenth of the window's start, so the program does it once its
// window has been painted; until then a task bar shows the desktop entry's icon or a generic one.
void ApplyProductIcon();

}  // namespace quillet
