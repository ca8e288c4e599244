#include "gui/main_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWindow>

namespace quillet {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("MainWindow"));
  setObjectName(QStringLiteral("MainWindow"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kWidth, kHeight);

  close_button_ = new QPushButton(QStringLiteral("\u2715"), this);
  close_button_->setObjectName(QStringLiteral("closebtn"));
  close_button_->setFixedSize(32, 32);
  close_button_->move(kWidth - 16 - 32, 16);
  close_button_->setFlat(true);
  close_button_->setCursor(Qt::PointingHandCursor);
  close_button_->setStyleSheet(
      QStringLiteral("QPushButton{color:#FFFFFFFF;border:none;font-size:16px;}"
                     "QPushButton:hover{background:rgba(255,255,255,36);border-radius:16px;}"));
  connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath area;
  area.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(area, QColor(0x1B, 0x1E, 0x24));
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight) {
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace quillet
