// Whether Windows blends translucent windows: the desktop window manager composes every window
// since Windows 8, and it says so; Wine's does not compose, and says that too.
#include "gui/toolkit/shadow_window.h"

#include <dwmapi.h>
#include <windows.h>

namespace quillet {

bool ShadowWindow::DesktopCanBlend() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

}  // namespace quillet
