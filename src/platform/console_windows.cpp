// Windows: console modes and SetConsoleCtrlHandler.
#include "platform/console.h"

#include <atomic>
#include <cstdio>

#include <windows.h>

namespace quillet {
namespace {

std::atomic<InterruptHandler> g_handler{nullptr};

// How long the handler's thread keeps the program alive after the console closed (the system
// ends it at about 5 seconds).
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI OnControl(DWORD event) {
  const InterruptHandler handler = g_handler.load();
  if (!handler || !handler()) return FALSE;  // the default: the program ends
  // After these events the system ends the process soon after the handler returns, so the
  // handler's thread sleeps to give the program time to finish on its own.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(kCloseGraceMs);
  return TRUE;
}

// GetConsoleMode succeeds only for a console handle, so a redirected or missing stream counts as
// no terminal.
bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

struct TerminalEchoOff::Saved {
  HANDLE input = nullptr;
  DWORD mode = 0;
};

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

TerminalEchoOff::TerminalEchoOff() {
  auto saved = std::make_unique<Saved>();
  saved->input = GetStdHandle(STD_INPUT_HANDLE);
  if (!GetConsoleMode(saved->input, &saved->mode)) return;
  // Typed input still waiting is dropped before echo goes off.
  FlushConsoleInputBuffer(saved->input);
  SetConsoleMode(saved->input, saved->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  saved_ = std::move(saved);
}

TerminalEchoOff::~TerminalEchoOff() {
  if (saved_) SetConsoleMode(saved_->input, saved_->mode);
}

void HandleInterrupts(InterruptHandler handler) {
  g_handler.store(handler);
  SetConsoleCtrlHandler(&OnControl, TRUE);
}

void WriteInterruptNote(const char* text, std::size_t size) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

void PrintToStartingConsole() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // A valid standard output, such as a redirection, is left as it is.
  if (output != nullptr && output != INVALID_HANDLE_VALUE) return;
  // Fails when the starting process has no console; nothing is then changed.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  // Standard output is reopened on the attached console, so later printing reaches it.
  freopen_s(&ignored, "CONOUT$", "w", stdout);
}

}  // namespace quillet
