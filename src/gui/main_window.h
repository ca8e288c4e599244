// The tool's one window: a frameless 596 x 700 panel with a rounded dark content area, a drag area
// over its top 68 pixels and a close button. UI thread.
#pragma once

#include <QPoint>
#include <QWidget>

class QPushButton;

namespace quillet {

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 596;
  static constexpr int kHeight = 700;
  static constexpr int kCaptionHeight = 68;

  explicit MainWindow(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPushButton* close_button_;
};

}  // namespace quillet
