// The server page's "Notifications" panel: the link "Notifications" opens a small panel with one
// switch per kind of notification (the kinds' table below the faces), read from the settings
// that quillet-cli's notify commands share each time it opens; a click on a switch saves it at
// once. The panel and its switches are built here on the page; the link is in the skin layout.
// UI thread.
#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QFrame;
class QWidget;

namespace quillet {

class WindowViews;

class NotificationsPanel : public QObject {
  Q_OBJECT
 public:
  // `layout` holds the server page and the link.
  NotificationsPanel(WindowViews& views, QWidget* layout);

  QFrame* panel() const { return panel_; }

 private:
  void Open();
  void Save(QAbstractButton* switch_button);

  WindowViews& views_;
  QFrame* panel_ = nullptr;
  QList<QAbstractButton*> switches_;
};

}  // namespace quillet
