#include "notify/desktop_notifications.h"

#include "base/product_info.h"
#include "notify/outgoing_calls.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDebug>
#include <QVariantMap>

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
  bool listening = false;
  // Each call waits for its answer on the pool: a pending call's watcher made here would be
  // destroyed by the bus's own thread when the answer comes in as this program ends.
  OutgoingCalls calls;
};

DesktopNotifications::DesktopNotifications(QObject* parent)
    : QObject(parent), bus_(std::make_unique<Bus>()) {}

DesktopNotifications::~DesktopNotifications() {
  // Taken back here, before the object is half gone, rather than by the bus's own thread when it
  // learns of the destruction.
  if (bus_->listening)
    bus_->connection.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                SLOT(OnActionInvoked(uint, QString)));
}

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
  QDBusMessage message =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QVariantMap hints{
      {QStringLiteral("urgency"), QVariant::fromValue<uchar>(event.failed ? 2 : 1)},
      {QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntryId())}};
  message << QString::fromLatin1(ProductName()) << uint(0) << QString::fromLatin1(DesktopEntryId())
          << event.title << event.text
          << QStringList{QStringLiteral("default"), QStringLiteral("Open quillet")} << hints
          << int(-1);
  const auto call = [connection = bus_->connection, message] {
    const QDBusMessage answer = connection.call(message, QDBus::Block, kCallTimeoutMs);
    OutgoingCalls::Result result;
    if (answer.type() == QDBusMessage::ErrorMessage) {
      result.why = answer.errorMessage();
    } else if (answer.arguments().size() != 1 || !answer.arguments()[0].canConvert<uint>()) {
      result.why = QStringLiteral("the service answered without a notification id");
    } else {
      result.ok = true;
      result.value = answer.arguments()[0];
    }
    return result;
  };
  const auto reply = [this, done](const OutgoingCalls::Result& result) {
    if (result.ok) bus_->ours.insert(result.value.toUInt());
    if (done) done(result.ok, result.why);
  };
  if (!bus_->calls.Start(call, this, reply) && done)
    done(false, QStringLiteral("the call could not be started"));
}

QString DesktopNotifications::WaitForAnswers(int timeout_ms) {
  bus_->calls.Wait(timeout_ms);
  return bus_->calls.TakeUnreportedFailure();
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
  if (bus_->ours.contains(id) && action == QLatin1String("default")) emit clicked();
}

}  // namespace quillet
