#include "notify/desktop_notifications.h"

#include "base/product_info.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QDebug>
#include <QList>
#include <QVariantMap>

#include <memory>

namespace quillet {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 3000;

}  // namespace

struct DesktopNotifications::Bus {
  QDBusConnection connection = QDBusConnection::sessionBus();
  QSet<uint> ours;  // ids the service gave our notifications
  // Calls whose answer has not been handled yet.
  struct Out {
    QDBusPendingCall call;
    std::shared_ptr<bool> handled;
  };
  QList<Out> out;
  bool listening = false;
};

DesktopNotifications::DesktopNotifications(QObject* parent)
    : QObject(parent), bus_(std::make_unique<Bus>()) {}

DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::available() {
  if (!bus_->connection.isConnected()) return false;
  QDBusConnectionInterface* daemon = bus_->connection.interface();
  if (!daemon) return false;
  if (daemon->isServiceRegistered(kService).value()) return true;
  return daemon->activatableServiceNames().value().contains(kService);
}

void DesktopNotifications::Show(const NotifyEvent& event, Done done) {
  if (!bus_->listening) {
    // A click on the default action; only ours count (the service serves every program).
    bus_->listening =
        bus_->connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(OnActionInvoked(uint, QString)));
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QVariantMap hints{
      {QStringLiteral("urgency"), QVariant::fromValue<uchar>(event.failed ? 2 : 1)},
      {QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntryId())}};
  call << QString::fromLatin1(ProductName()) << uint(0) << QString::fromLatin1(DesktopEntryId())
       << event.title << event.text
       << QStringList{QStringLiteral("default"), QStringLiteral("Open quillet")} << hints
       << int(-1);
  const QDBusPendingCall pending = bus_->connection.asyncCall(call, kCallTimeoutMs);
  auto handled = std::make_shared<bool>(false);
  bus_->out.append({pending, handled});
  auto* watcher = new QDBusPendingCallWatcher(pending, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, done, handled](QDBusPendingCallWatcher*) {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            *handled = true;
            bus_->out.removeIf([](const Bus::Out& one) { return *one.handled; });
            if (reply.isError()) {
              if (done) done(false, reply.error().message());
              return;
            }
            bus_->ours.insert(reply.value());
            if (done) done(true, {});
          });
}

QString DesktopNotifications::WaitForAnswers(int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  QString first_error;
  for (Bus::Out& one : bus_->out) {
    if (deadline.hasExpired()) break;
    one.call.waitForFinished();
    if (one.call.isError() && first_error.isEmpty()) first_error = one.call.error().message();
    *one.handled = true;
  }
  bus_->out.clear();
  return first_error;
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
  if (bus_->ours.contains(id) && action == QLatin1String("default")) emit clicked();
}

}  // namespace quillet
