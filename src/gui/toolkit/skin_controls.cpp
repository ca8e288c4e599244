/*
 * Paints the skin's own controls: a rounded gradient row, a ring whose arc turns on a timer only
 * while shown, and a combo box that ignores the wheel unless focused.
 */
#include "gui/toolkit/skin_controls.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace quillet {

GradientRow::GradientRow(QWidget* parent) : QFrame(parent) {}

void GradientRow::SetBkColor(const QColor& color) {
  top_ = color;
  update();
}

void GradientRow::SetBkColor2(const QColor& color) {
  bottom_ = color;
  update();
}

void GradientRow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, top_);
  gradient.setColorAt(1, bottom_);
  QPainterPath shape;
  // Half a pixel in keeps the border on whole pixels; corner radius 8.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(shape, gradient);
  painter.setPen(QColor(255, 255, 255, 36));
  painter.drawPath(shape);
  QFrame::paintEvent(event);
}

SpinnerRing::SpinnerRing(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(33);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // 12 degrees every 33 ms: a full turn takes 30 ticks, about one second.
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void SpinnerRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // An eighth of the width but at least 2 pixels: a 32-pixel ring gets a 4-pixel pen.
  const qreal pen_width = qMax(2.0, width() / 8.0);
  const QRectF area = QRectF(rect()).adjusted(pen_width, pen_width, -pen_width, -pen_width);
  painter.setPen(QPen(QColor(255, 255, 255, 40), pen_width));
  painter.drawEllipse(area);
  painter.setPen(QPen(QColor(0x34, 0xD1, 0x78), pen_width, Qt::SolidLine, Qt::RoundCap));
  // Qt's angles are sixteenths of a degree; the arc spans 100 degrees, and a negative start makes
  // it move clockwise as angle_ grows.
  painter.drawArc(area, -angle_ * 16, 100 * 16);
}

void SpinnerRing::showEvent(QShowEvent* event) {
  timer_.start();
  QWidget::showEvent(event);
}

void SpinnerRing::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

ValueComboBox::ValueComboBox(QWidget* parent) : QComboBox(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void ValueComboBox::wheelEvent(QWheelEvent* event) {
  if (!hasFocus()) {
    event->ignore();  // the parents get it: the list scrolls
    return;
  }
  QComboBox::wheelEvent(event);
}

}  // namespace quillet
