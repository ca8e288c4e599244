// host-simulator: plays the host application's part for the tool's host link. It publishes an
// encrypted user record in the shared-memory object named after the host's process id and posts
// the update event named after the tool's process id, as the host does.
//
//   host-simulator [--config=FILE] [--prefix=P] [--key=K] [--host-pid=N] [--target-pid=N]
//                  [--language=CODE] [--token=T] [--uuid=U] [--isvip] [--mainhwnd=N]
//                  [--raw=TEXT] [--no-post] [--serve [--max-seconds=N] [--keep]] [--remove]
//                  [--launch PROGRAM ARGS...]
//
// Prefix and key default to the program's configuration (the "config" switch or $QUILLET_CONFIG).
// --host-pid defaults to this process, --target-pid must be given unless --launch starts the tool
// as this process's child (then it is the child's id; the simulator serves its input and waits
// for the child, ending it when --max-seconds is up).
// --raw publishes TEXT as the shared text as it is (for broken records). --serve keeps running:
// each line on standard input holds the same record switches and publishes again; "--quit" or the
// end of input ends it, and so does --max-seconds (default 60). The simulator answers each
// publication with one line "published host-pid=N target-pid=M" on standard output.
// Objects are left in place for the tool unless --serve (removed at the end, unless --keep) or
// --remove. Exit code 0 on success, 2 on bad usage, 1 when an object could not be written.
#include "base/app_config.h"
#include "base/command_line.h"
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_record_cipher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

using quillet::CommandLine;

struct Target {
  QByteArray mapping;  // POSIX names
  QByteArray event;
  qint64 host_pid = 0;
  qint64 target_pid = 0;
  QByteArray key;
};

// Reports a failed system call; always false, so callers can return it.
bool Fail(const char* what) {
  std::fprintf(stderr, "host-simulator: %s: %s\n", what, strerror(errno));
  return false;
}

bool WriteSharedText(const QByteArray& name, const QByteArray& text) {
  const int fd = shm_open(name.constData(), O_CREAT | O_RDWR, 0600);
  if (fd < 0) return Fail("shm_open");
  struct stat info {};
  const off_t needed = std::max<off_t>(4096, static_cast<off_t>(text.size()) + 1);
  if (fstat(fd, &info) != 0 || (info.st_size < needed && ftruncate(fd, needed) != 0)) {
    Fail("resizing the shared object");
    close(fd);
    return false;
  }
  const size_t size = static_cast<size_t>(std::max(info.st_size, needed));
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return Fail("mmap");
  char* bytes = static_cast<char*>(view);
  std::memcpy(bytes, text.constData(), static_cast<size_t>(text.size()));
  bytes[text.size()] = '\0';
  munmap(view, size);
  return true;
}

bool PostEvent(const QByteArray& name) {
  sem_t* event = sem_open(name.constData(), O_CREAT, 0600, 0);
  if (event == SEM_FAILED) return Fail("sem_open");
  const bool posted = sem_post(event) == 0;
  if (!posted) Fail("sem_post");
  sem_close(event);
  return posted;
}

bool CreateEvent(const QByteArray& name) {
  sem_t* event = sem_open(name.constData(), O_CREAT, 0600, 0);
  if (event == SEM_FAILED) return Fail("sem_open");
  sem_close(event);
  return true;
}

QByteArray RecordJson(const CommandLine& line) {
  QJsonObject record;
  if (line.HasSwitch("token")) record["logintoken"] = line.GetSwitchValueASCII("token");
  if (line.HasSwitch("uuid")) record["uuid"] = line.GetSwitchValueASCII("uuid");
  if (line.HasSwitch("isvip")) record["isvip"] = true;
  if (line.HasSwitch("language")) record["lan"] = line.GetSwitchValueASCII("language");
  if (line.HasSwitch("mainhwnd"))
    record["mainhwnd"] = line.GetSwitchValueASCII("mainhwnd").toLongLong();
  return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// Writes the record of `line` (or its raw text) and posts the event unless told not to.
bool Publish(const Target& target, const CommandLine& line, bool post) {
  const QByteArray text = line.HasSwitch("raw")
                              ? line.GetSwitchValueASCII("raw").toUtf8()
                              : quillet::EncryptHostRecord(RecordJson(line), target.key);
  if (!WriteSharedText(target.mapping, text)) return false;
  if (post ? !PostEvent(target.event) : !CreateEvent(target.event)) return false;
  std::printf("published host-pid=%lld target-pid=%lld\n", static_cast<long long>(target.host_pid),
              static_cast<long long>(target.target_pid));
  std::fflush(stdout);
  return true;
}

void Remove(const Target& target) {
  shm_unlink(target.mapping.constData());
  sem_unlink(target.event.constData());
}

// Reads one line from standard input, waiting at most until `deadline`. False at the end of input
// or the deadline.
bool ReadLine(std::chrono::steady_clock::time_point deadline, std::string* line) {
  line->clear();
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got <= 0) return !line->empty();
    if (c == '\n') return true;
    line->push_back(c);
  }
}

int Serve(const Target& target, std::chrono::steady_clock::time_point deadline) {
  std::string text;
  while (ReadLine(deadline, &text)) {
    QStringList words = QString::fromStdString(text).split(' ', Qt::SkipEmptyParts);
    words.prepend(QStringLiteral("host-simulator"));
    const CommandLine line(words);
    if (line.HasSwitch("quit")) break;
    if (!Publish(target, line, !line.HasSwitch("no-post"))) return 1;
  }
  return 0;
}

// Starts argv as a child held back until the objects named after its id exist.
pid_t LaunchHeld(const std::vector<std::string>& argv, int* release_fd) {
  int gate[2];
  if (pipe(gate) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(gate[1]);
    char go = 0;
    if (read(gate[0], &go, 1) != 1) _exit(127);
    close(gate[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(gate[0]);
  *release_fd = gate[1];
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything after --launch belongs to the launched program.
  QStringList own;
  std::vector<std::string> launch;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--launch") == 0) {
      for (int j = i + 1; j < argc; ++j) launch.emplace_back(argv[j]);
      break;
    }
    own << QString::fromLocal8Bit(argv[i]);
  }
  const CommandLine line(own);
  quillet::AppConfig::Load(line);
  const quillet::AppConfig& config = quillet::AppConfig::Get();

  Target target;
  const QString prefix =
      line.HasSwitch("prefix") ? line.GetSwitchValueASCII("prefix") : config.host_mapping_prefix;
  target.key =
      (line.HasSwitch("key") ? line.GetSwitchValueASCII("key") : config.host_record_key).toLatin1();
  target.host_pid = line.HasSwitch("host-pid") ? line.GetSwitchValueASCII("host-pid").toLongLong()
                                               : qint64{getpid()};
  int release_fd = -1;
  pid_t child = -1;
  if (!launch.empty()) {
    child = LaunchHeld(launch, &release_fd);
    if (child < 0) {
      Fail("fork");
      return 1;
    }
    target.target_pid = child;
  } else if (line.HasSwitch("target-pid")) {
    target.target_pid = line.GetSwitchValueASCII("target-pid").toLongLong();
  } else {
    std::fprintf(stderr, "host-simulator: give --target-pid=N or --launch PROGRAM\n");
    return 2;
  }
  if (target.key.size() != 16) {
    std::fprintf(stderr, "host-simulator: the record key must be 16 characters\n");
    return 2;
  }
  target.mapping = quillet::PosixObjectName(quillet::HostMappingName(prefix, target.host_pid));
  target.event = quillet::PosixObjectName(quillet::HostEventName(target.target_pid));

  if (line.HasSwitch("remove")) {
    Remove(target);
    return 0;
  }
  // A launched tool reads the record when it starts; it needs no event for the first one.
  const bool post = child < 0 && !line.HasSwitch("no-post");
  int status = Publish(target, line, post) ? 0 : 1;

  if (child > 0) {
    if (write(release_fd, "g", 1) != 1) Fail("releasing the child");
    close(release_fd);
  }
  auto deadline = std::chrono::steady_clock::now();
  if (status == 0 && (line.HasSwitch("serve") || child > 0)) {
    const int max_seconds =
        line.HasSwitch("max-seconds") ? line.GetSwitchValueASCII("max-seconds").toInt() : 60;
    deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds > 0 ? max_seconds : 60);
    status = Serve(target, deadline);
  }
  if (child > 0) {
    // The launched tool may run on after the input ended, but not past the deadline.
    int child_status = 0;
    while (waitpid(child, &child_status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(child, SIGTERM);
        waitpid(child, &child_status, 0);
        break;
      }
      usleep(50000);
    }
  }
  if (line.HasSwitch("serve") || child > 0) {
    if (!line.HasSwitch("keep")) Remove(target);
  }
  return status;
}
