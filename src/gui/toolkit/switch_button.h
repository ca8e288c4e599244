// The settings form's on/off switch: a checkable button drawn from the skin's "switch_on.svg" and
// "switch_off.svg" (kept once per scale, so that 33 switches do not read the pictures 33 times).
// A switch is not part of a radio group: it reports "selectchanged" both ways. UI thread.
#pragma once

#include <QAbstractButton>

namespace quillet {

class SwitchButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 22;

  explicit SwitchButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(kWidth, kHeight); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillet
