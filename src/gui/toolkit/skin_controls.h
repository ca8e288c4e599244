// Controls of the skin that Qt does not have: the status row with its vertical two-colour gradient,
// the busy ring, and a drop-down that a turn of the wheel changes only while it has the keyboard
// focus. The first two are created by the skin form loader by class name. UI thread.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QTimer>
#include <QWidget>

namespace quillet {

// A row whose background is a vertical gradient from "bkcolor" (top) to "bkcolor2" (bottom).
class GradientRow : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QColor bkcolor READ bkcolor WRITE SetBkColor)
  Q_PROPERTY(QColor bkcolor2 READ bkcolor2 WRITE SetBkColor2)
 public:
  explicit GradientRow(QWidget* parent = nullptr);
  QColor bkcolor() const { return top_; }
  QColor bkcolor2() const { return bottom_; }
  void SetBkColor(const QColor& color);
  void SetBkColor2(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor top_ = Qt::transparent;
  QColor bottom_ = Qt::transparent;
};

// A spinning ring; it turns only while it is visible.
class SpinnerRing : public QWidget {
  Q_OBJECT
 public:
  explicit SpinnerRing(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int angle_ = 0;
};

// A drop-down that holds a value: the wheel changes it only while it has the keyboard focus (a
// click or Tab gives it the focus, the wheel does not). Otherwise a wheel turn passes to the
// scrolling list around it, so that scrolling a form never changes a value on the way.
class ValueComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ValueComboBox(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace quillet
