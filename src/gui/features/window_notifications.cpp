/*
 * Links the window to desktop notifications for the session's by-hand actions. The Notifier gets
 * three callbacks: one resolves message texts through the language table, one treats the window as
 * attended while it is active, and one shows failures to name as a toast. A click on a
 * notification brings the window to the front. When the desktop cannot show a notification, the
 * system tray shows it instead.
 */
#include "gui/features/window_notifications.h"

#include "gui/features/window_views.h"
#include "gui/toolkit/product_icon.h"
#include "gui/toolkit/window_activation.h"
#include "notify/notifier.h"
#include "skin/language_table.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace quillet {

WindowNotifications::WindowNotifications(ServerSession& session, WindowViews& views,
                                         QWidget* window)
    : QObject(window), window_(window) {
  Notifier::Options options;
  options.show = [](const UserMessage& message) {
    return message.Resolve([](const QString& id) { return LanguageText(id); });
  };
  options.attended = [window] { return window->isActiveWindow(); };
  options.name_failure = [&views](const QString& text) {
    views.ShowToast(UserMessage::FromServer(text));
  };
  notifier_ = new Notifier(options, this);
  notifier_->Follow(&session, ActionSource::kByHand);
  connect(notifier_, &Notifier::clicked, this, [this] { BringToFront(window_); });
  connect(notifier_, &Notifier::desktopUnavailable, this,
          [this](const NotifyEvent& event) { ShowInTray(event); });
}

void WindowNotifications::ShowInTray(const NotifyEvent& event) {
  // Without a system tray the event is dropped.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // The tray icon is made on first need and kept; its click also brings the window to the front.
  if (!tray_) {
    tray_ = new QSystemTrayIcon(ProductIcon(), this);
    connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { BringToFront(window_); });
    tray_->show();
  }
  tray_->showMessage(event.title, event.text,
                     event.failed ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

}  // namespace quillet
