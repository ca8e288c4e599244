// Whether the Linux desktop blends translucent windows: always on Wayland; on X11 only while a
// compositing manager runs.
#include "gui/toolkit/shadow_window.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace quillet {

bool ShadowWindow::DesktopCanBlend() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
  xcb_connection_t* connection = x11->connection();
  const std::string name = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
      nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  const bool composited = owner && owner->owner != XCB_NONE;
  std::free(owner);
  std::free(atom);
  return composited;
}

}  // namespace quillet
