#include "gui/toolkit/shadow_window.h"

#include "gui/toolkit/skin_images.h"

#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/qdrawutil.h>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace quillet {

ShadowWindow::ShadowWindow(QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      owner_(owner) {
  setObjectName(QStringLiteral("window_shadow"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  owner->installEventFilter(this);
  connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
}

void ShadowWindow::SetPicture(const QString& picture_name, double dpi) {
  picture_name_ = picture_name;
  picture_ = SkinPixmap(picture_name, QSize(), 1.0);
  if (!picture_.isNull()) picture_.setDevicePixelRatio(dpi / 96.0);
  update();
}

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

void ShadowWindow::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  const QMargins corners(kCorner, kCorner, kCorner, kCorner);
  qDrawBorderPixmap(&painter, rect(), corners, picture_);
}

bool ShadowWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        FollowOwner();
        break;
      case QEvent::Show:
        FollowOwner();
        show();
        owner_->raise();
        break;
      case QEvent::Hide:
        hide();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ShadowWindow::FollowOwner() {
  if (QWidget* owner = owner_)
    setGeometry(owner->geometry().adjusted(-kSize, -kSize, kSize, kSize));
}

}  // namespace quillet
