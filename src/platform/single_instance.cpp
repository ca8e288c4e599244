#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>
#include <csignal>

namespace quillet {
namespace {
constexpr char kWakeMessage[] = "wake\n";
constexpr char kWakeAnswer[] = "ok\n";

bool ProcessAlive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }
}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& directory)
    : name_(name), directory_(directory) {
  QDir().mkpath(directory_);
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_fd_ >= 0) ::close(lock_fd_);  // releases the lock
}

QString SingleInstance::lock_path() const { return QDir(directory_).filePath(name_ + ".lock"); }
QString SingleInstance::socket_path() const { return QDir(directory_).filePath(name_ + ".sock"); }

bool SingleInstance::TryLock() {
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) return false;
  const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  if (::ftruncate(lock_fd_, 0) != 0 ||
      ::pwrite(lock_fd_, pid.constData(), pid.size(), 0) != pid.size())
    qWarning() << "Could not record this process in the instance lock";
  return true;
}

SingleInstance::Outcome SingleInstance::Acquire(int kill_wait_ms) {
  lock_fd_ = ::open(QFile::encodeName(lock_path()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    qWarning().noquote() << "Instance lock" << lock_path() << "not available; going on";
    return Outcome::kFirst;
  }
  if (TryLock()) return Outcome::kFirst;
  if (WakeRunningInstance()) return Outcome::kWokeOther;
  EndStaleHolder(kill_wait_ms);
  QDeadlineTimer deadline(kill_wait_ms);
  while (!TryLock()) {
    if (deadline.hasExpired()) {
      qWarning().noquote() << "Could not take the instance lock" << lock_path() << "; going on";
      break;
    }
    QThread::msleep(20);
  }
  return Outcome::kFirst;
}

bool SingleInstance::WakeRunningInstance() {
  QLocalSocket socket;
  socket.connectToServer(socket_path());
  if (!socket.waitForConnected(1000)) return false;
  socket.write(kWakeMessage);
  if (!socket.waitForBytesWritten(1000)) return false;
  // The answer tells that a window is there to wake.
  while (socket.bytesAvailable() < 3 && socket.waitForReadyRead(2000)) {
  }
  return socket.readAll().startsWith(kWakeAnswer);
}

void SingleInstance::EndStaleHolder(int kill_wait_ms) {
  QFile file(lock_path());
  if (!file.open(QIODevice::ReadOnly)) return;
  bool ok = false;
  const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
  if (!ok || pid <= 0 || pid == ::getpid()) return;
  const QString own_name =
      QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
  if (EndProcessIfNamed(pid, own_name, kill_wait_ms))
    qWarning() << "Ended an earlier instance that showed no window, pid" << pid;
}

bool SingleInstance::Listen(std::function<void()> on_wake) {
  on_wake_ = std::move(on_wake);
  QLocalServer::removeServer(socket_path());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socket_path())) {
    qWarning().noquote() << "Single-instance socket not available:" << server_.errorString();
    return false;
  }
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (!client->readAll().startsWith(kWakeMessage)) return;
        client->write(kWakeAnswer);
        client->flush();
        if (on_wake_) on_wake_();
      });
    }
  });
  return true;
}

bool EndProcessIfNamed(qint64 pid, const QString& executable_name, int wait_ms) {
  const QString exe =
      QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath().section('/', -1);
  if (exe.isEmpty() || exe.compare(executable_name, Qt::CaseInsensitive) != 0) return false;
  if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) return false;
  QDeadlineTimer deadline(wait_ms);
  while (ProcessAlive(pid) && !deadline.hasExpired()) QThread::msleep(20);
  if (ProcessAlive(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
  return true;
}

}  // namespace quillet
