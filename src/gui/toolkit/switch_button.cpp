/*
 * Draws a fixed-size checkable switch from one of two skin pictures. The pictures are cached per
 * state and screen scale in a static table that every switch shares. Painting dims a disabled
 * switch and adds a focus ring.
 */
#include "gui/toolkit/switch_button.h"

#include "gui/toolkit/skin_images.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace quillet {
namespace {

const QPixmap& SwitchPicture(bool on, qreal device_pixel_ratio) {
  static QHash<QString, QPixmap> pictures;
  const QString name = on ? QStringLiteral("switch_on.svg") : QStringLiteral("switch_off.svg");
  // The key joins the picture name and the scale, so "switch_on.svg2" at ratio 2 is a separate
  // entry from the one at ratio 1. A picture that fails to load is cached as a null pixmap, which
  // draws nothing.
  const QString cache_key = name + QString::number(device_pixel_ratio);
  auto it = pictures.find(cache_key);
  if (it == pictures.end())
    it = pictures.insert(
        cache_key,
        SkinPixmap(name, QSize(SwitchButton::kWidth, SwitchButton::kHeight), device_pixel_ratio));
  return *it;
}

}  // namespace

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setAutoExclusive(false);
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!isEnabled()) painter.setOpacity(0.4);
  painter.drawPixmap(0, 0, SwitchPicture(isChecked(), devicePixelRatioF()));
  if (hasFocus()) {
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focus ring in the skin's focus colour.
    painter.setPen(QPen(QColor(0x34, 0xD1, 0x78), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kHeight / 2.0 - 1,
                            kHeight / 2.0 - 1);
  }
}

}  // namespace quillet
