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
// end of input ends it, and so does --max-seconds (default 60); "--quit" also ends a launched tool
// at once (on Linux with SIGTERM; on Windows, which has none, abruptly). The simulator answers each
// publication with one line "published host-pid=N target-pid=M" on standard output.
// On Linux the objects are left in place for the tool unless --serve (removed at the end, unless
// --keep) or --remove. On Windows an object lives only while a process holds it: they go when the
// simulator ends, so a tool reads them while it serves or launches. Exit code 0 on success, 2 on
// bad usage, 1 when an object could not be written.
#include "base/app_config.h"
#include "base/command_line.h"
#include "held_child.h"
#include "input_line.h"
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_record_cipher.h"
#include "published_objects.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using quillet::CommandLine;

struct Target {
  qint64 host_pid = 0;
  qint64 target_pid = 0;
  QByteArray key;
};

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

// Writes the record of `line` (or its raw text) and signals the event unless told not to.
bool Publish(hostsim::PublishedObjects& objects, const Target& target, const CommandLine& line,
             bool signal) {
  const QByteArray text = line.HasSwitch("raw")
                              ? line.GetSwitchValueASCII("raw").toUtf8()
                              : quillet::EncryptHostRecord(RecordJson(line), target.key);
  if (!objects.WriteText(text) || !objects.MakeEvent(signal)) return false;
  std::printf("published host-pid=%lld target-pid=%lld\n", static_cast<long long>(target.host_pid),
              static_cast<long long>(target.target_pid));
  std::fflush(stdout);
  return true;
}

// Publishes each input line until the input ends, the deadline or "--quit" (which sets `quit`).
int Serve(hostsim::PublishedObjects& objects, const Target& target,
          std::chrono::steady_clock::time_point deadline, bool* quit) {
  QByteArray text;
  while (hostsim::ReadInputLine(deadline, &text)) {
    QStringList words = QString::fromUtf8(text).split(' ', Qt::SkipEmptyParts);
    words.prepend(QStringLiteral("host-simulator"));
    const CommandLine line(words);
    if (line.HasSwitch("quit")) {
      *quit = true;
      break;
    }
    if (!Publish(objects, target, line, !line.HasSwitch("no-post"))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything after --launch belongs to the launched program.
  QStringList own;
  QStringList launch;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--launch") == 0) {
      for (int j = i + 1; j < argc; ++j) launch << QString::fromLocal8Bit(argv[j]);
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
                                               : QCoreApplication::applicationPid();
  if (target.key.size() != 16) {
    std::fprintf(stderr, "host-simulator: the record key must be 16 characters\n");
    return 2;
  }
  hostsim::HeldChild child;
  if (!launch.isEmpty()) {
    if (!child.Start(launch)) return 1;
    target.target_pid = child.process_id();
  } else if (line.HasSwitch("target-pid")) {
    target.target_pid = line.GetSwitchValueASCII("target-pid").toLongLong();
  } else {
    std::fprintf(stderr, "host-simulator: give --target-pid=N or --launch PROGRAM\n");
    return 2;
  }
  const bool launched = !launch.isEmpty();
  hostsim::PublishedObjects objects(quillet::HostMappingName(prefix, target.host_pid),
                                    quillet::HostEventName(target.target_pid));

  if (line.HasSwitch("remove")) {
    objects.Remove();
    return 0;
  }
  // A launched tool reads the record when it starts; it needs no event for the first one.
  const bool signal = !launched && !line.HasSwitch("no-post");
  int status = Publish(objects, target, line, signal) ? 0 : 1;
  if (launched && status == 0) child.Release();

  auto deadline = std::chrono::steady_clock::now();
  if (status == 0 && (line.HasSwitch("serve") || launched)) {
    const int max_seconds =
        line.HasSwitch("max-seconds") ? line.GetSwitchValueASCII("max-seconds").toInt() : 60;
    deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds > 0 ? max_seconds : 60);
    bool quit = false;
    status = Serve(objects, target, deadline, &quit);
    if (quit) deadline = std::chrono::steady_clock::now();
  }
  // The launched tool may run on after the input ended, but not past the deadline nor "--quit".
  if (launched) child.WaitUntil(deadline);
  if ((line.HasSwitch("serve") || launched) && !line.HasSwitch("keep")) objects.Remove();
  return status;
}
