/*
 * Starts a dbus-daemon of the test's own and asks it about names. BusConfiguration builds a
 * session configuration whose abstract socket name joins this process's id with a random 64-bit
 * number. The constructor writes that configuration into the folder, runs the daemon with --fork
 * and reads back the address and pid it prints. UseInThisProcess and the destructor pair up to
 * change and restore DBUS_SESSION_BUS_ADDRESS, and the destructor sends SIGTERM to the daemon.
 */
#include "support/private_session_bus.h"

#include "support/bounded_wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <signal.h>

namespace quillet::test {
namespace {

constexpr int kStartWaitMs = 20000;

QByteArray BusConfiguration() {
  const QString name = QStringLiteral("quillet-test-bus-%1-%2")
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

PrivateSessionBus::PrivateSessionBus(const QString& folder, const QString& config_name) {
  QFile config(QDir(folder).filePath(config_name));
  if (!config.open(QIODevice::WriteOnly) || config.write(BusConfiguration()) < 0) {
    error_ = QStringLiteral("cannot write the bus configuration");
    return;
  }
  config.close();
  // The daemon forks into the background and prints its address and process id.
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--fork"),
             QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
  // The process started here ends after forking, so finishing with exit code 0 within kStartWaitMs
  // is the start condition.
  if (!bus.waitForFinished(kStartWaitMs) || bus.exitCode() != 0) {
    error_ = QStringLiteral("dbus-daemon failed: ") + QString::fromUtf8(bus.readAllStandardError());
    return;
  }
  const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
  // The first line is taken as the address and the second as the pid; any other line count leaves
  // pid_ at 0, so started() is false.
  if (lines.size() != 2) {
    error_ = QStringLiteral("dbus-daemon printed no address");
    return;
  }
  address_ = QString::fromUtf8(lines[0].trimmed());
  pid_ = lines[1].trimmed().toLongLong();
}

PrivateSessionBus::~PrivateSessionBus() {
  if (changed_process_) qputenv("DBUS_SESSION_BUS_ADDRESS", old_address_);
  if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

void PrivateSessionBus::AddTo(QProcessEnvironment* environment) const {
  environment->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
}

void PrivateSessionBus::UseInThisProcess() {
  // Only the first call saves the old value, so repeated calls still restore the address from
  // before any change.
  if (!changed_process_) old_address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  changed_process_ = true;
  qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

qint64 PrivateSessionBus::WaitForName(const QString& name, int timeout_ms) const {
  const QString connection_name = QStringLiteral("private-bus-check-") + address_;
  qint64 owner = 0;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(address_, connection_name);
    if (connection.isConnected() &&
        WaitFor([&] { return connection.interface()->isServiceRegistered(name).value(); },
                timeout_ms)) {
      // servicePid is asked only once the name is registered; a timeout or a failed connection
      // leaves the result at 0.
      owner = connection.interface()->servicePid(name).value();
    }
  }
  QDBusConnection::disconnectFromBus(connection_name);
  return owner;
}

}  // namespace quillet::test
