#include "gui/toolkit/window_activation.h"

#include <QWidget>

#include <windows.h>

namespace quillet {

void BringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  // Above every other window for a moment, then back among them: it ends up in front without
  // being moved or resized, which Windows allows even where it refuses to hand over the focus.
  const auto handle = reinterpret_cast<HWND>(window->winId());
  constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE;
  SetWindowPos(handle, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
  SetWindowPos(handle, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
  window->activateWindow();
}

}  // namespace quillet
