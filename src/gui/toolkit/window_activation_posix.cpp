/*
 * Restores a minimized window, raises and activates it through Qt, then on X11 asks the server
 * directly for the input focus.
 */
#include "gui/toolkit/window_activation.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace quillet {
namespace {

void FocusOnX11(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // Elsewhere than X11 there is no such interface, and only Qt's own calls act.
  if (!x11 || !x11->connection()) return;
  xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT,
                      static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
  xcb_flush(x11->connection());
}

}  // namespace

void BringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
  FocusOnX11(window);
}

}  // namespace quillet
