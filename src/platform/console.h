// The terminal of the command-line program: whether standard input and standard error are
// terminals, turning the echo of typed input off for a secret, and Ctrl+C together with the
// system's other requests to end the program. Main thread, except the interrupt handler (see
// HandleInterrupts).
#pragma once

#include <cstddef>
#include <memory>

namespace quillet {

bool StdinIsTerminal();
bool StderrIsTerminal();

// While it lives, what is typed on the terminal of standard input is not shown (termios on Linux,
// SetConsoleMode on Windows); what was typed before is dropped. Does nothing when standard input
// is not a terminal.
class TerminalEchoOff {
 public:
  TerminalEchoOff();
  ~TerminalEchoOff();
  TerminalEchoOff(const TerminalEchoOff&) = delete;
  TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

  bool active() const { return saved_ != nullptr; }

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// From now on `handler` is called for each Ctrl+C and each request of the system to end the
// program: SIGINT and SIGTERM on Linux, where it runs in the signal handler (only lock-free
// atomics and WriteInterruptNote); Ctrl+C, Ctrl+Break, closing the console window, logging off and
// shutting down on Windows, where it runs on a thread the system starts. It returns true when it
// took the request; otherwise the program ends as the request asks. After closing the console,
// logging off or shutting down, Windows ends the program a few seconds later in any case: the
// handler's thread waits up to 4 seconds for the program to finish on its own first.
using InterruptHandler = bool (*)();
void HandleInterrupts(InterruptHandler handler);

// Writes `size` bytes of `text` to standard error; safe inside the interrupt handler.
void WriteInterruptNote(const char* text, std::size_t size);

// For a window program asked only for its version or usage: where it has no standard output (a
// Windows window program started from a console), what it prints goes to the console it was
// started from. Does nothing where standard output is there (Linux; a redirection).
void PrintToStartingConsole();

}  // namespace quillet
