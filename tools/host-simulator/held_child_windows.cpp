#include "held_child.h"

#include "published_objects.h"

#include "platform/windows_support.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace hostsim {

namespace {

// One argument as the C runtime's command-line reader gives it back: quoted when it holds a space,
// tab or quote, with the backslashes before a quote (or the closing quote) doubled.
std::wstring Quoted(const QString& argument) {
  const std::wstring text = argument.toStdWString();
  if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) return text;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// This process's standard handle, made inheritable so the child can write to it; null when there
// is none.
HANDLE InheritableStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

// The child is made suspended; its first thread is resumed on release.
struct HeldChild::State {
  quillet::win::Handle process;
  quillet::win::Handle thread;
};

HeldChild::HeldChild() : state_(std::make_unique<State>()) {}

HeldChild::~HeldChild() {
  // A child never released would stay suspended for good.
  if (state_->thread.valid() && state_->process.valid()) TerminateProcess(state_->process.get(), 1);
}

bool HeldChild::Start(const QStringList& program_and_arguments) {
  std::wstring command_line;
  for (const QString& argument : program_and_arguments) {
    if (!command_line.empty()) command_line.push_back(L' ');
    command_line += Quoted(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;  // the simulator's input is its own
  startup.hStdOutput = InheritableStandardHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStandardHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &started))
    return Fail("CreateProcess");
  state_->process.Reset(started.hProcess);
  state_->thread.Reset(started.hThread);
  process_id_ = started.dwProcessId;
  return true;
}

void HeldChild::Release() {
  if (!state_->thread.valid()) return;
  if (ResumeThread(state_->thread.get()) == static_cast<DWORD>(-1)) Fail("ResumeThread");
  state_->thread.Reset();
}

void HeldChild::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  if (!state_->process.valid()) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const DWORD wait = static_cast<DWORD>(std::max<qint64>(0, left.count()));
  if (WaitForSingleObject(state_->process.get(), wait) == WAIT_TIMEOUT) {
    // Windows has no request to end that every program hears (no SIGTERM): it is ended at once.
    TerminateProcess(state_->process.get(), 1);
    WaitForSingleObject(state_->process.get(), INFINITE);
  }
  state_->process.Reset();
  process_id_ = -1;
}

}  // namespace hostsim
