// Linux: isatty, termios and sigaction.
#include "platform/console.h"

#include <atomic>
#include <csignal>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace quillet {
namespace {

std::atomic<InterruptHandler> g_handler{nullptr};

// When the handler declines or none is set, the default action is restored and the signal raised
// again, so the program ends as that signal would have ended it.
void OnSignal(int signal_number) {
  const InterruptHandler handler = g_handler.load();
  if (handler && handler()) return;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

struct TerminalEchoOff::Saved {
  termios state{};
};

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

TerminalEchoOff::TerminalEchoOff() {
  auto saved = std::make_unique<Saved>();
  // Fails when standard input is not a terminal; saved_ then stays empty and the destructor
  // restores nothing.
  if (tcgetattr(STDIN_FILENO, &saved->state) != 0) return;
  termios no_echo = saved->state;
  no_echo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSAFLUSH also drops input typed but not yet read.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &no_echo);
  saved_ = std::move(saved);
}

TerminalEchoOff::~TerminalEchoOff() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->state);
}

void HandleInterrupts(InterruptHandler handler) {
  g_handler.store(handler);
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void WriteInterruptNote(const char* text, std::size_t size) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, size);
  (void)ignored;
}

void PrintToStartingConsole() {}

}  // namespace quillet
