#include "support/notification_service.h"

#include "support/bounded_wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>

#include <signal.h>

namespace quillet::test {
namespace {

constexpr int kStartWaitMs = 20000;
const QString kName = QStringLiteral("org.freedesktop.Notifications");

QByteArray BusConfiguration() {
  const QString name = QStringLiteral("quillet-test-notify-bus-%1-%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
  return QStringLiteral(
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>session</type>\n"
             "  <listen>unix:abstract=%1</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n")
      .arg(name)
      .toUtf8();
}

}  // namespace

NotificationService::NotificationService(const QString& folder, bool fail)
    : folder_(folder),
      record_(QDir(folder).filePath(fail ? QStringLiteral("notify-calls-failing.jsonl")
                                         : QStringLiteral("notify-calls.jsonl"))),
      service_(std::make_unique<QProcess>()) {
  QFile::remove(record_);
  QFile config(QDir(folder).filePath(QStringLiteral("notify-bus.conf")));
  if (!config.open(QIODevice::WriteOnly) || config.write(BusConfiguration()) < 0) {
    error_ = QStringLiteral("cannot write the bus configuration");
    return;
  }
  config.close();
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--fork"),
             QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
  if (!bus.waitForFinished(kStartWaitMs) || bus.exitCode() != 0) {
    error_ = QStringLiteral("dbus-daemon failed: ") + QString::fromUtf8(bus.readAllStandardError());
    return;
  }
  const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
  if (lines.size() != 2) {
    error_ = QStringLiteral("dbus-daemon printed no address");
    return;
  }
  bus_address_ = QString::fromUtf8(lines[0].trimmed());
  bus_pid_ = lines[1].trimmed().toLongLong();

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address_);
  service_->setProcessEnvironment(environment);
  QStringList arguments{record_};
  if (fail) arguments << QStringLiteral("--fail");
  service_->start(QStringLiteral(QUILLET_FAKE_NOTIFICATION_SERVICE), arguments);
  const QString connection_name = QStringLiteral("notify-check-") + bus_address_;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(bus_address_, connection_name);
    started_ = connection.isConnected() &&
               WaitFor([&] { return connection.interface()->isServiceRegistered(kName).value(); },
                       kStartWaitMs);
  }
  QDBusConnection::disconnectFromBus(connection_name);
  if (!started_)
    error_ = QStringLiteral("the fake service never took its name: ") +
             QString::fromUtf8(service_->readAllStandardError());
}

NotificationService::~NotificationService() {
  if (changed_process_) qputenv("DBUS_SESSION_BUS_ADDRESS", old_address_);
  if (service_->state() != QProcess::NotRunning) {
    service_->kill();
    service_->waitForFinished();
  }
  if (bus_pid_ > 0) ::kill(static_cast<pid_t>(bus_pid_), SIGTERM);
}

void NotificationService::AddTo(QProcessEnvironment* environment) const {
  environment->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address_);
}

void NotificationService::UseInThisProcess() {
  if (!changed_process_) old_address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  changed_process_ = true;
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.toUtf8());
}

QList<QJsonObject> NotificationService::Calls() const {
  QList<QJsonObject> calls;
  QFile file(record_);
  if (!file.open(QIODevice::ReadOnly)) return calls;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) calls.append(QJsonDocument::fromJson(line).object());
  return calls;
}

bool NotificationService::WaitForCalls(int count) const {
  return WaitFor([&] { return Calls().size() >= count; });
}

bool NotificationService::Click(uint id) const {
  const QString connection_name = QStringLiteral("notify-click-") + bus_address_;
  bool ok = false;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(bus_address_, connection_name);
    QDBusMessage call = QDBusMessage::createMethodCall(
        kName, QStringLiteral("/org/freedesktop/Notifications"), kName, QStringLiteral("Click"));
    call << id;
    ok = connection.call(call).type() == QDBusMessage::ReplyMessage;
  }
  QDBusConnection::disconnectFromBus(connection_name);
  return ok;
}

}  // namespace quillet::test
