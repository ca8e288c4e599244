#include "support/secret_service.h"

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

constexpr char kTestPassword[] = "quillet-test-keyring-password";
constexpr int kStartWaitMs = 20000;

// A session bus that listens on an abstract socket of its own and activates nothing. Abstract:
// a socket file in the test's folder would have to fit a socket address (107 bytes) wherever the
// checkout is; EXTERNAL authentication still admits only this user.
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

SecretService::SecretService(const QString& folder) : folder_(folder) {
  if (!Start() && error_.isEmpty()) error_ = QStringLiteral("the secret store did not start");
}

SecretService::~SecretService() {
  if (changed_process_) qputenv("DBUS_SESSION_BUS_ADDRESS", old_address_);
  if (keyring_pid_ > 0) ::kill(static_cast<pid_t>(keyring_pid_), SIGTERM);
  if (bus_pid_ > 0) ::kill(static_cast<pid_t>(bus_pid_), SIGTERM);
}

QString SecretService::NoBusAddress(const QString& folder) {
  return QStringLiteral("unix:path=") + QDir(folder).filePath(QStringLiteral("no-bus-here"));
}

bool SecretService::Start() {
  const QDir dir(folder_);
  // Short names: the keyring's control socket lives below these, and a socket address holds at
  // most 107 bytes wherever the build folder is (the keyring cuts a longer one short).
  for (const char* name : {"bus", "kh", "kd", "kr"}) {
    if (!dir.mkpath(QLatin1String(name)) ||
        !QFile::setPermissions(dir.filePath(QLatin1String(name)), QFileDevice::ReadOwner |
                                                                      QFileDevice::WriteOwner |
                                                                      QFileDevice::ExeOwner)) {
      error_ = QStringLiteral("cannot make %1").arg(dir.filePath(QLatin1String(name)));
      return false;
    }
  }
  QFile config(dir.filePath(QStringLiteral("bus/session.conf")));
  if (!config.open(QIODevice::WriteOnly) || config.write(BusConfiguration()) < 0) {
    error_ = QStringLiteral("cannot write the bus configuration");
    return false;
  }
  config.close();

  // The bus forks into the background and prints its address and process id.
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--fork"),
             QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
  if (!bus.waitForFinished(kStartWaitMs) || bus.exitCode() != 0) {
    error_ = QStringLiteral("dbus-daemon failed: ") + QString::fromUtf8(bus.readAllStandardError());
    return false;
  }
  const QList<QByteArray> lines = bus.readAllStandardOutput().trimmed().split('\n');
  if (lines.size() != 2) {
    error_ = QStringLiteral("dbus-daemon printed no address");
    return false;
  }
  bus_address_ = QString::fromUtf8(lines[0].trimmed());
  bus_pid_ = lines[1].trimmed().toLongLong();

  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("kh")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("kd")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("kr")));
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address_);
  // The daemon forks; it reads the password that creates and unlocks the login keyring first.
  QProcess keyring;
  keyring.setProcessEnvironment(environment);
  keyring.start(QStringLiteral("gnome-keyring-daemon"),
                {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                 QStringLiteral("--daemonize")});
  keyring.write(kTestPassword);
  keyring.closeWriteChannel();
  if (!keyring.waitForFinished(kStartWaitMs) || keyring.exitCode() != 0) {
    error_ = QStringLiteral("gnome-keyring-daemon failed: ") +
             QString::fromUtf8(keyring.readAllStandardError());
    return false;
  }

  // Ready when the store owns its name on our bus; the owner's process id is the daemon's.
  const QString connection_name = QStringLiteral("secret-service-") + bus_address_;
  bool ready = false;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(bus_address_, connection_name);
    ready = connection.isConnected() && WaitFor(
                                            [&] {
                                              return connection.interface()->isServiceRegistered(
                                                  QStringLiteral("org.freedesktop.secrets"));
                                            },
                                            kStartWaitMs);
    if (ready) {
      keyring_pid_ =
          connection.interface()->servicePid(QStringLiteral("org.freedesktop.secrets")).value();
    }
  }
  QDBusConnection::disconnectFromBus(connection_name);
  if (!ready || keyring_pid_ <= 0) {
    error_ = QStringLiteral("the keyring never took org.freedesktop.secrets on the test bus");
    return false;
  }
  return true;
}

void SecretService::AddTo(QProcessEnvironment* environment) const {
  environment->insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address_);
}

void SecretService::UseInThisProcess() {
  if (!changed_process_) old_address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  changed_process_ = true;
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.toUtf8());
}

}  // namespace quillet::test
