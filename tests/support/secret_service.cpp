#include "support/secret_service.h"

#include "support/private_session_bus.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <signal.h>

namespace quillet::test {
namespace {

constexpr char kTestPassword[] = "quillet-test-keyring-password";
constexpr int kStartWaitMs = 20000;

}  // namespace

SecretService::SecretService(const QString& folder) : folder_(folder) {
  if (!Start() && error_.isEmpty()) error_ = QStringLiteral("the secret store did not start");
}

SecretService::~SecretService() {
  if (keyring_pid_ > 0) ::kill(static_cast<pid_t>(keyring_pid_), SIGTERM);
}

QString SecretService::NoBusAddress(const QString& folder) {
  return QStringLiteral("unix:path=") + QDir(folder).filePath(QStringLiteral("no-bus-here"));
}

QString SecretService::bus_address() const { return bus_ ? bus_->address() : QString(); }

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
  bus_ = std::make_unique<PrivateSessionBus>(dir.filePath(QStringLiteral("bus")),
                                             QStringLiteral("session.conf"));
  if (!bus_->started()) {
    error_ = bus_->error();
    return false;
  }

  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("kh")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("kd")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("kr")));
  bus_->AddTo(&environment);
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
  keyring_pid_ = bus_->WaitForName(QStringLiteral("org.freedesktop.secrets"), kStartWaitMs);
  if (keyring_pid_ <= 0) {
    error_ = QStringLiteral("the keyring never took org.freedesktop.secrets on the test bus");
    return false;
  }
  return true;
}

void SecretService::AddTo(QProcessEnvironment* environment) const {
  if (bus_) bus_->AddTo(environment);
}

void SecretService::UseInThisProcess() {
  if (bus_) bus_->UseInThisProcess();
}

}  // namespace quillet::test
