#include "platform/single_instance_system.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <map>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillet {
namespace {
constexpr char kWakeMessage[] = "wake\n";
constexpr char kWakeAnswer[] = "ok\n";

// How long a second start waits for a window that accepted its wake request to answer.
constexpr int kWakeAnswerWaitMs = 3000;
// The room for a socket path in sockaddr_un, its closing NUL included.
constexpr qsizetype kSocketPathRoom = sizeof(sockaddr_un::sun_path);

bool ProcessAlive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

// A stream socket's address for `path`; false when the path does not fit.
bool SocketAddress(const QString& path, sockaddr_un* address) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() >= kSocketPathRoom) return false;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, native.constData(), static_cast<size_t>(native.size()));
  return true;
}

// Waits until `fd` is readable or `deadline` passes.
bool WaitReadable(int fd, const QDeadlineTimer& deadline) {
  pollfd watched{fd, POLLIN, 0};
  for (;;) {
    const int result =
        ::poll(&watched, 1, static_cast<int>(qMax<qint64>(0, deadline.remainingTime())));
    if (result >= 0 || errno != EINTR) return result > 0;
  }
}

void SendAll(int fd, const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    const ssize_t sent = ::send(fd, text, left, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    text += sent;
    left -= static_cast<size_t>(sent);
  }
}
// Ends process `pid` if its executable's file name is `executable_name`: asks it to terminate,
// waits at most `wait_ms`, then kills it. Returns whether such a process was found.
bool EndProcessIfNamed(qint64 pid, const QString& executable_name, int wait_ms);
}  // namespace

class PosixInstance final : public QObject, public SingleInstance::System {
 public:
  PosixInstance(const QString& name, const QString& directory);
  ~PosixInstance() override;

  bool TakeFirst() override;
  WakeResult WakeRunningInstance() override;
  void TakeOverFromStale(int kill_wait_ms) override;
  bool Listen(std::function<void()> on_wake) override;

 private:
  QString lock_path() const;
  // `file_name` in the folder, or the same file through the folder's descriptor when the path is
  // too long for a socket address.
  QString reachable_path(const QString& file_name) const;
  bool TryLock();
  void EndStaleHolder(int kill_wait_ms);
  // The listening socket (plain POSIX, watched by the event loop) and the connections it took.
  void AcceptWaiting();
  void AnswerClient(int fd);
  void CloseClient(int fd);

  struct Client {
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray received;
  };
  QString name_;
  QString directory_;
  int directory_fd_ = -1;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  quint64 listen_inode_ = 0;  // the socket file renamed into place, removed again at the end
  std::unique_ptr<QSocketNotifier> listen_notifier_;
  std::map<int, Client> clients_;
  std::function<void()> on_wake_;
};

std::unique_ptr<SingleInstance::System> SingleInstance::System::Make(const QString& name,
                                                                     const QString& directory) {
  return std::make_unique<PosixInstance>(name, directory);
}

PosixInstance::PosixInstance(const QString& name, const QString& directory)
    : name_(name), directory_(directory) {
  if (!directory_.isEmpty())
    directory_fd_ =
        ::open(QFile::encodeName(directory_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

PosixInstance::~PosixInstance() {
  for (auto& [fd, client] : clients_) {
    client.notifier.reset();
    ::close(fd);
  }
  listen_notifier_.reset();
  if (listen_fd_ >= 0) {
    // The socket's name goes with it, unless a later instance has put its own there.
    const QByteArray name = QFile::encodeName(reachable_path(name_ + ".sock"));
    struct stat meta {};
    if (::lstat(name.constData(), &meta) == 0 && static_cast<quint64>(meta.st_ino) == listen_inode_)
      ::unlink(name.constData());
    ::close(listen_fd_);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);  // releases the lock
  if (directory_fd_ >= 0) ::close(directory_fd_);
}

QString PosixInstance::lock_path() const { return QDir(directory_).filePath(name_ + ".lock"); }

QString PosixInstance::reachable_path(const QString& file_name) const {
  const QString path = QDir(directory_).filePath(file_name);
  if (QFile::encodeName(path).size() < kSocketPathRoom || directory_fd_ < 0) return path;
  // A folder deeper than a socket address can name is reached through its open descriptor.
  return QStringLiteral("/proc/self/fd/%1/%2").arg(directory_fd_).arg(file_name);
}

bool PosixInstance::TryLock() {
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) return false;
  const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  if (::ftruncate(lock_fd_, 0) != 0 ||
      ::pwrite(lock_fd_, pid.constData(), pid.size(), 0) != pid.size())
    qWarning() << "Could not record this process in the instance lock";
  return true;
}

bool PosixInstance::TakeFirst() {
  if (directory_fd_ >= 0)
    lock_fd_ = ::openat(directory_fd_, QFile::encodeName(name_ + ".lock").constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    qWarning().noquote() << "Instance lock in" << directory_ << "not available; going on";
    return true;
  }
  return TryLock();
}

void PosixInstance::TakeOverFromStale(int kill_wait_ms) {
  EndStaleHolder(kill_wait_ms);
  QDeadlineTimer deadline(kill_wait_ms);
  while (!TryLock()) {
    if (deadline.hasExpired()) {
      qWarning().noquote() << "Could not take the instance lock" << lock_path() << "; going on";
      break;
    }
    QThread::msleep(20);
  }
}

PosixInstance::WakeResult PosixInstance::WakeRunningInstance() {
  sockaddr_un address{};
  if (!SocketAddress(reachable_path(name_ + ".sock"), &address)) return WakeResult::kNoWindow;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return WakeResult::kNoWindow;
  // A local connect is answered at once: accepted into the listening socket's queue, refused
  // (nobody listens), or, with that queue full of earlier starts, EAGAIN (a window listens but
  // takes nobody in now).
  int connected = -1;
  do {
    connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) {
    const bool busy = errno == EAGAIN;
    ::close(fd);
    return busy ? WakeResult::kNoAnswer : WakeResult::kNoWindow;
  }
  // From here on a window is there: the kernel accepted the connection on its listening socket
  // even if the process is stopped.
  SendAll(fd, kWakeMessage);
  QByteArray answer;
  const QDeadlineTimer deadline(kWakeAnswerWaitMs);
  while (answer.size() < 3 && WaitReadable(fd, deadline)) {
    char buffer[16];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, got);
  }
  ::close(fd);
  return answer.startsWith(kWakeAnswer) ? WakeResult::kWoke : WakeResult::kNoAnswer;
}

void PosixInstance::EndStaleHolder(int kill_wait_ms) {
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

bool PosixInstance::Listen(std::function<void()> on_wake) {
  on_wake_ = std::move(on_wake);
  // The socket listens under a name of its own first and is then renamed into place: a second
  // start that finds the socket's name can connect at once, and a stale socket left by an earlier
  // run is replaced in one step.
  const QByteArray final_name = QFile::encodeName(reachable_path(name_ + ".sock"));
  sockaddr_un address{};
  if (directory_fd_ < 0 ||
      !SocketAddress(reachable_path(name_ + QStringLiteral(".sock.%1").arg(::getpid())), &address))
    return false;
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ::unlink(address.sun_path);
  if (listen_fd_ < 0 ||
      ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(listen_fd_, 8) != 0 ||
      ::rename(address.sun_path, final_name.constData()) != 0) {
    qWarning().noquote() << "Single-instance socket not available:" << std::strerror(errno);
    ::unlink(address.sun_path);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  struct stat meta {};
  if (::stat(final_name.constData(), &meta) == 0) listen_inode_ = static_cast<quint64>(meta.st_ino);
  listen_notifier_ = std::make_unique<QSocketNotifier>(listen_fd_, QSocketNotifier::Read);
  connect(listen_notifier_.get(), &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
  return true;
}

void PosixInstance::AcceptWaiting() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: every waiting connection is taken
    }
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, fd] { AnswerClient(fd); });
    clients_[fd].notifier = std::move(notifier);
  }
}

void PosixInstance::AnswerClient(int fd) {
  const auto client = clients_.find(fd);
  if (client == clients_.end()) return;
  QByteArray& received = client->second.received;
  char buffer[64];
  ssize_t got = -1;
  do {
    got = ::recv(fd, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (got > 0) received.append(buffer, got);
  const QByteArray wake(kWakeMessage);
  if (got > 0 && received.size() < wake.size() && wake.startsWith(received))
    return;  // more to come
  const bool woken = received.startsWith(wake);
  if (woken) SendAll(fd, kWakeAnswer);
  CloseClient(fd);  // answered, closed by the other side, or not a wake request
  if (woken && on_wake_) on_wake_();
}

void PosixInstance::CloseClient(int fd) {
  const auto client = clients_.find(fd);
  if (client == clients_.end()) return;
  // Deleted later: it may be the notifier whose signal is being delivered.
  client->second.notifier->setEnabled(false);
  client->second.notifier.release()->deleteLater();
  clients_.erase(client);
  ::close(fd);
}

namespace {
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
}  // namespace

}  // namespace quillet
