#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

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
  if (lock_) lock_->unlock();
}

QString SingleInstance::lock_path() const { return QDir(directory_).filePath(name_ + ".lock"); }
QString SingleInstance::socket_path() const { return QDir(directory_).filePath(name_ + ".sock"); }

SingleInstance::Outcome SingleInstance::Acquire(int kill_wait_ms) {
  lock_ = std::make_unique<QLockFile>(lock_path());
  lock_->setStaleLockTime(0);  // a lock is stale only when its holder is gone
  if (lock_->tryLock(0)) return Outcome::kFirst;
  if (WakeRunningInstance()) return Outcome::kWokeOther;
  EndStaleHolder(kill_wait_ms);
  if (!lock_->tryLock(0)) {
    lock_->removeStaleLockFile();
    if (!lock_->tryLock(0))
      qWarning().noquote() << "Could not take the instance lock" << lock_path() << "; going on";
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
  qint64 pid = 0;
  QString host, app;
  if (!lock_->getLockInfo(&pid, &host, &app) || pid <= 0 || pid == ::getpid()) return;
  if (EndProcessIfNamed(
          pid, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', -1),
          kill_wait_ms))
    qWarning() << "Ended an earlier instance that showed no window, pid" << pid;
  lock_->removeStaleLockFile();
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
