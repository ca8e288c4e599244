// The window's notifications: the notifier below the faces follows what the window's actions
// come to and tells it on the desktop (the freedesktop notification service) and to the webhook,
// only while the window is not the active window. A click on one of our notifications brings
// the window to the front. With no notification service the tray's message says it, when the
// desktop has a tray; otherwise nothing. A failing channel shows once as a toast. UI thread.
#pragma once

#include <QObject>

class QSystemTrayIcon;
class QWidget;

namespace quillet {

class Notifier;
class ServerSession;
class WindowViews;
struct NotifyEvent;

class WindowNotifications : public QObject {
  Q_OBJECT
 public:
  // `window` is the top-level window whose activity counts; it owns this object.
  WindowNotifications(ServerSession& session, WindowViews& views, QWidget* window);

  Notifier& notifier() { return *notifier_; }

 private:
  void ShowInTray(const NotifyEvent& event);

  QWidget* window_;
  Notifier* notifier_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace quillet
