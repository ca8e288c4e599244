// Systems without a freedesktop session bus (Windows): no desktop service, so the window uses its
// tray message and quillet-cli says nothing extra.
#include "notify/desktop_notifications.h"

namespace quillet {

struct DesktopNotifications::Bus {};

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}
DesktopNotifications::~DesktopNotifications() = default;
bool DesktopNotifications::available() { return false; }
void DesktopNotifications::Show(const NotifyEvent&, Done done) {
  if (done) done(false, QStringLiteral("no desktop notification service on this system"));
}
QString DesktopNotifications::WaitForAnswers(int) { return {}; }
void DesktopNotifications::OnActionInvoked(uint, const QString&) {}

}  // namespace quillet
