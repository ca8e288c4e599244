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
#include <sys/un.h>
#include <unistd.h>
#include <csignal>

namespace quillet {
namespace {
constexpr char kWakeMessage[] = "wake\n";
constexpr char kWakeAnswer[] = "ok\n";

// How long a second start waits for a window that accepted its wake request to answer.
constexpr int kWakeAnswerWaitMs = 3000;
// The room for a socket path in sockaddr_un, its closing NUL included.
constexpr qsizetype kSocketPathRoom = sizeof(sockaddr_un::sun_path);

bool ProcessAlive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }
}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& directory)
    : name_(name), directory_(directory) {
  if (!directory_.isEmpty())
    directory_fd_ =
        ::open(QFile::encodeName(directory_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_fd_ >= 0) ::close(lock_fd_);  // releases the lock
  if (directory_fd_ >= 0) ::close(directory_fd_);
}

QString SingleInstance::lock_path() const { return QDir(directory_).filePath(name_ + ".lock"); }
QString SingleInstance::socket_path() const { return QDir(directory_).filePath(name_ + ".sock"); }

QString SingleInstance::reachable_socket_path() const {
  const QString path = socket_path();
  if (QFile::encodeName(path).size() < kSocketPathRoom || directory_fd_ < 0) return path;
  // A folder deeper than a socket address can name is reached through its open descriptor.
  return QStringLiteral("/proc/self/fd/%1/%2.sock").arg(directory_fd_).arg(name_);
}

bool SingleInstance::TryLock() {
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) return false;
  const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  if (::ftruncate(lock_fd_, 0) != 0 ||
      ::pwrite(lock_fd_, pid.constData(), pid.size(), 0) != pid.size())
    qWarning() << "Could not record this process in the instance lock";
  return true;
}

SingleInstance::Outcome SingleInstance::Acquire(int kill_wait_ms) {
  if (directory_fd_ >= 0)
    lock_fd_ = ::openat(directory_fd_, QFile::encodeName(name_ + ".lock").constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    qWarning().noquote() << "Instance lock in" << directory_ << "not available; going on";
    return Outcome::kFirst;
  }
  if (TryLock()) return Outcome::kFirst;
  switch (WakeRunningInstance()) {
    case WakeResult::kWoke:
      return Outcome::kWokeOther;
    case WakeResult::kNoAnswer:
      // Its socket listens, so it shows a window, however slow it is now: never ended.
      qWarning() << "The running instance did not answer in time; it is left running";
      return Outcome::kWokeOther;
    case WakeResult::kNobodyListens:
      break;
  }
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

SingleInstance::WakeResult SingleInstance::WakeRunningInstance() {
  QLocalSocket socket;
  socket.connectToServer(reachable_socket_path());
  if (!socket.waitForConnected(1000)) return WakeResult::kNobodyListens;
  // From here on a window is there: the kernel accepted the connection on its listening socket
  // even if the process is stopped.
  socket.write(kWakeMessage);
  QDeadlineTimer deadline(kWakeAnswerWaitMs);
  while (socket.bytesAvailable() < 3 && !deadline.hasExpired() &&
         socket.state() == QLocalSocket::ConnectedState)
    socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
  return socket.readAll().startsWith(kWakeAnswer) ? WakeResult::kWoke : WakeResult::kNoAnswer;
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
  if (directory_fd_ < 0) return false;
  QLocalServer::removeServer(reachable_socket_path());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(reachable_socket_path())) {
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
