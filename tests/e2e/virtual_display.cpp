#include "e2e/virtual_display.h"

#include "support/bounded_wait.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace quillet::test {
namespace {

constexpr int kStartAttempts = 3;
constexpr int kProcessWaitMs = 10000;

void Signal(qint64 pid, int signal) {
  if (pid > 0) ::kill(static_cast<pid_t>(pid), signal);
}

// xvfb-run, its X server and the program form one process group of their own (see
// StartGroupLeader); this ends whatever of it is left and waits, boundedly, until none is.
void EndGroup(qint64 group) {
  if (group <= 0) return;
  ::kill(-static_cast<pid_t>(group), SIGKILL);
  WaitFor([group] { return ::kill(-static_cast<pid_t>(group), 0) != 0 && errno == ESRCH; },
          kProcessWaitMs);
}

// Makes `process` the leader of a process group of its own when it starts, so that everything it
// starts can be ended together, and ends it if this test process dies first.
void StartGroupLeader(QProcess* process) {
  process->setChildProcessModifier([] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  });
}

void End(QProcess* process) {
  if (process->state() == QProcess::NotRunning) return;
  process->terminate();
  if (!process->waitForFinished(kProcessWaitMs)) {
    process->kill();
    process->waitForFinished(kProcessWaitMs);
  }
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  for (const char* folder : {"app", "run", "home/.config", "home/.cache", "home/tmp"})
    QDir().mkpath(root_.filePath(QString::fromLatin1(folder)));
  QFile::setPermissions(runtime_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  client_environment_ = QProcessEnvironment::systemEnvironment();
  client_environment_.remove(QStringLiteral("QUILLET_CONFIG"));
  client_environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  client_environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir());
  client_environment_.insert(QStringLiteral("HOME"), root_.filePath(QStringLiteral("home")));
  client_environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                             root_.filePath(QStringLiteral("home/.config")));
  client_environment_.insert(QStringLiteral("XDG_CACHE_HOME"),
                             root_.filePath(QStringLiteral("home/.cache")));
  client_environment_.insert(QStringLiteral("TMPDIR"), root_.filePath(QStringLiteral("home/tmp")));
  // xvfb-run finds this "Xvfb" first: the real server, killed when xvfb-run dies (which is killed
  // when this test process dies), so that not even a killed test leaves its X server behind.
  const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString wrapper = root_.filePath(QStringLiteral("bin/Xvfb"));
  QFile script(wrapper);
  if (!server.isEmpty() && QDir().mkpath(root_.filePath(QStringLiteral("bin"))) &&
      script.open(QIODevice::WriteOnly)) {
    script.write("#!/bin/sh\nexec setpriv --pdeathsig KILL " + QFile::encodeName(server) +
                 " \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    xvfb_run_environment_ = client_environment_;
    xvfb_run_environment_.insert(QStringLiteral("PATH"),
                                 root_.filePath(QStringLiteral("bin")) + QLatin1Char(':') +
                                     client_environment_.value(QStringLiteral("PATH")));
  }
}

VirtualDisplay::~VirtualDisplay() {
  for (auto& client : clients_) End(client.get());
  if (!xvfb_run_) return;
  StopXvfbRun();
}

void VirtualDisplay::StopXvfbRun() {
  // Ending the program ends xvfb-run, which stops its X server.
  const QString display = client_environment_.value(QStringLiteral("DISPLAY"));
  Signal(program_pid_, SIGTERM);
  if (!xvfb_run_->waitForFinished(kProcessWaitMs)) {
    Signal(program_pid_, SIGKILL);
    if (!xvfb_run_->waitForFinished(kProcessWaitMs)) {
      // The X server's lock file names its process.
      const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(display.mid(1));
      Signal(ReadAll(lock).trimmed().toLongLong(), SIGTERM);
      xvfb_run_->kill();
      xvfb_run_->waitForFinished(kProcessWaitMs);
    }
  }
  // Whatever of the group is still there (an X server that outlived xvfb-run) is ended too.
  EndGroup(xvfb_group_);
  xvfb_group_ = 0;
}

QString VirtualDisplay::program_copy() const {
  return root_.filePath(QStringLiteral("app/quillet"));
}

QString VirtualDisplay::runtime_dir() const { return root_.filePath(QStringLiteral("run")); }

QByteArray VirtualDisplay::ProgramLog() const {
  return ReadAll(root_.filePath(QStringLiteral("app/uitool.log")));
}

bool VirtualDisplay::StartUnderXvfb(const QString& program, const QStringList& arguments) {
  if (!root_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return false;
  }
  if (!QFileInfo::exists(program_copy()) && !QFile::copy(program, program_copy())) {
    error_ = QStringLiteral("cannot copy %1").arg(program);
    return false;
  }
  const QString ready_file = root_.filePath(QStringLiteral("display"));
  const QString auth_file = root_.filePath(QStringLiteral("Xauthority"));
  // The command checks that the display answers with this run's cookie, writes its process id and
  // display, then becomes the program.
  const QString command = QStringLiteral(
      "ready=$1; shift; xdpyinfo >/dev/null 2>&1 || exit 97; "
      "printf '%s %s\\n' \"$$\" \"$DISPLAY\" > \"$ready.part\" && "
      "mv \"$ready.part\" \"$ready\" && exec setpriv --pdeathsig KILL \"$@\"");
  // -noreset: the server must not reset when the display check (the first client) disconnects,
  // or the program, connecting at that moment, finds no display.
  // Two xvfb-run -a started at the same moment may pick the same display: the loser's server does
  // not start, or its command finds the display is another run's; either way it is tried again.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    QFile::remove(ready_file);
    if (xvfb_run_) StopXvfbRun();  // an earlier attempt's, with its server
    xvfb_run_ = std::make_unique<QProcess>();
    StartGroupLeader(xvfb_run_.get());
    xvfb_run_->setProcessEnvironment(xvfb_run_environment_.isEmpty() ? client_environment_
                                                                     : xvfb_run_environment_);
    xvfb_run_->setProcessChannelMode(QProcess::ForwardedChannels);
    xvfb_run_->start(
        QStringLiteral("xvfb-run"),
        QStringList{QStringLiteral("-a"), QStringLiteral("-f"), auth_file, QStringLiteral("-s"),
                    QStringLiteral("-screen 0 1280x900x24 -nolisten tcp -noreset"), QStringLiteral("sh"),
                    QStringLiteral("-c"), command, QStringLiteral("sh"), ready_file,
                    program_copy()} +
            arguments);
    if (!xvfb_run_->waitForStarted(kProcessWaitMs)) {
      error_ = QStringLiteral("xvfb-run did not start: %1").arg(xvfb_run_->errorString());
      return false;
    }
    xvfb_group_ = xvfb_run_->processId();
    const bool ready = WaitFor([&] {
      return QFileInfo::exists(ready_file) || xvfb_run_->state() == QProcess::NotRunning;
    });
    if (ready && QFileInfo::exists(ready_file)) {
      const QList<QByteArray> fields = ReadAll(ready_file).trimmed().split(' ');
      if (fields.size() != 2) break;
      program_pid_ = fields[0].toLongLong();
      client_environment_.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(fields[1]));
      client_environment_.insert(QStringLiteral("XAUTHORITY"), auth_file);
      return true;
    }
    if (!ready) break;
    xvfb_run_->waitForFinished(kProcessWaitMs);
  }
  error_ = QStringLiteral("the virtual X server did not start");
  return false;
}

QProcess* VirtualDisplay::StartClient(const QString& program, const QStringList& arguments) {
  auto client = std::make_unique<QProcess>();
  client->setProcessEnvironment(client_environment_);
  client->setProcessChannelMode(QProcess::ForwardedChannels);
  client->start(program, arguments);
  client->waitForStarted(kProcessWaitMs);
  clients_.push_back(std::move(client));
  return clients_.back().get();
}

std::optional<QString> VirtualDisplay::Xdotool(const QStringList& arguments) const {
  QProcess xdotool;
  xdotool.setProcessEnvironment(client_environment_);
  xdotool.setProcessChannelMode(QProcess::SeparateChannels);
  xdotool.start(QStringLiteral("xdotool"), arguments);
  if (!xdotool.waitForFinished(kProcessWaitMs)) {
    xdotool.kill();
    xdotool.waitForFinished(kProcessWaitMs);
    return std::nullopt;
  }
  if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0) return std::nullopt;
  return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

std::optional<QString> VirtualDisplay::WaitForWindow(const QString& name_pattern,
                                                     int timeout_ms) const {
  std::optional<QString> window;
  WaitFor(
      [&] {
        const auto found =
            Xdotool({QStringLiteral("search"), QStringLiteral("--name"), name_pattern});
        if (found && !found->isEmpty()) window = found->section(QLatin1Char('\n'), 0, 0);
        return window.has_value();
      },
      timeout_ms);
  return window;
}

std::optional<QString> VirtualDisplay::FocusedWindow() const {
  return Xdotool({QStringLiteral("getwindowfocus")});
}

QStringList VirtualDisplay::StackingOrder() const {
  QProcess xwininfo;
  xwininfo.setProcessEnvironment(client_environment_);
  xwininfo.start(QStringLiteral("xwininfo"),
                 {QStringLiteral("-root"), QStringLiteral("-children")});
  if (!xwininfo.waitForFinished(kProcessWaitMs)) {
    xwininfo.kill();
    xwininfo.waitForFinished(kProcessWaitMs);
    return {};
  }
  // Child lines look like "     0x400006 \"MainWindow\": (...)", listed from the top down.
  static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-fA-F]+) "));
  QStringList order;
  for (const QString& line : QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).split('\n')) {
    const QRegularExpressionMatch match = child.match(line);
    if (match.hasMatch()) order << QString::number(match.captured(1).toULongLong(nullptr, 16));
  }
  return order;
}

}  // namespace quillet::test
