// The window's drop shadow: a transparent companion window just behind the main window, 9 pixels
// larger on every side, painted from the skin's shadow picture for the screen's scale as a 9-slice
// with corners of 25. Shown only where a compositor can blend it (Wayland, or X11 with a
// compositing manager); elsewhere its transparent pixels would show as a black frame. UI thread.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace quillet {

class ShadowWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 9;
  static constexpr int kCorner = 25;

  // Follows `owner`'s position and visibility; deleted with it.
  explicit ShadowWindow(QWidget* owner);

  // Loads the picture named for `dpi` (for example "bgshadw@150.png" at 144 DPI).
  void SetPicture(const QString& picture_name, double dpi);
  const QString& picture_name() const { return picture_name_; }
  bool has_picture() const { return !picture_.isNull(); }

  // Whether this desktop blends translucent windows.
  static bool DesktopCanBlend();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowOwner();

  QPointer<QWidget> owner_;
  QPixmap picture_;
  QString picture_name_;
};

}  // namespace quillet
