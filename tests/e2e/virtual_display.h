// The real window program on a virtual X server for end-to-end tests: starts the program under
// xvfb-run with private runtime, home and config folders, and drives the display with xdotool
// (find windows, click, type, press keys, read and move the input focus). Every wait is bounded.
//
// Use one object per test, from the test's own thread (no Qt event loop is needed). The object
// owns the processes it started; the destructor ends them, and with the program the X server.
// xvfb-run, its X server and the program are one process group of their own, ended as a whole
// (and if the test process dies first, xvfb-run is killed, and with it the server and program).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace quillet::test {

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts `program` with `arguments` as the command of xvfb-run and waits for the display.
  // The program runs from a private copy, so that its log beside the program is this test's.
  bool StartUnderXvfb(const QString& program, const QStringList& arguments);
  QString error() const { return error_; }

  // The environment of the display's clients: DISPLAY, XAUTHORITY and the private folders.
  QProcessEnvironment ClientEnvironment() const { return client_environment_; }
  // Starts another client of the display (a second instance, another window).
  QProcess* StartClient(const QString& program, const QStringList& arguments);
  QString program_copy() const;
  // The log the program writes beside itself.
  QByteArray ProgramLog() const;
  // The runtime folder that holds the single-instance lock and wake socket.
  QString runtime_dir() const;

  // Runs xdotool with `arguments`; its trimmed stdout, or nothing when it failed.
  std::optional<QString> Xdotool(const QStringList& arguments) const;
  // The first window whose name matches `name_pattern` (a regular expression), waiting for it.
  std::optional<QString> WaitForWindow(const QString& name_pattern, int timeout_ms = 20000) const;
  // The window that has the keyboard focus (no window manager runs, so the input focus is what
  // makes a window the active one).
  std::optional<QString> FocusedWindow() const;
  // The top-level windows from the top of the stack down, as decimal ids like xdotool's.
  QStringList StackingOrder() const;

 private:
  // Ends the program, xvfb-run and its X server, and waits for them.
  void StopXvfbRun();

  QTemporaryDir root_;
  QProcessEnvironment client_environment_;
  QProcessEnvironment xvfb_run_environment_;  // the clients' with the killable "Xvfb" first
  std::unique_ptr<QProcess> xvfb_run_;
  qint64 xvfb_group_ = 0;  // xvfb-run's process group (its process id)
  qint64 program_pid_ = 0;
  std::vector<std::unique_ptr<QProcess>> clients_;
  QString error_;
};

}  // namespace quillet::test
