/*
 * Keeps a frameless, input-transparent shadow window in step with its owner through an event
 * filter on the owner: it follows the owner's moves and resizes, kSize pixels larger on each side,
 * shows when the owner shows and then raises the owner above itself, and hides with it. SetPicture
 * loads the picture, which paintEvent draws as a 9-slice.
 */
#include "gui/toolkit/shadow_window.h"

#include "gui/toolkit/skin_images.h"

#include <QtWidgets/qdrawutil.h>
#include <QEvent>
#include <QPainter>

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
  // Scales the picture's pixels to the screen: at 144 DPI the ratio is 1.5.
  if (!picture_.isNull()) picture_.setDevicePixelRatio(dpi / 96.0);
  update();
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
  // An owner at 100,100 sized 800x600 puts the shadow at 91,91 sized 818x618.
  if (QWidget* owner = owner_)
    setGeometry(owner->geometry().adjusted(-kSize, -kSize, kSize, kSize));
}

}  // namespace quillet
