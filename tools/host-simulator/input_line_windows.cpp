#include "input_line.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace hostsim {

namespace {

// A pipe or console cannot be waited on with a time-out the same way, so a thread reads standard
// input as it comes and the caller waits for its lines. ReadFile, not the C library: the thread may
// still be blocked in it when the process ends, and must hold none of the library's locks then.
struct Input {
  std::mutex lock;
  std::condition_variable changed;
  QByteArray pending;  // guarded by lock
  bool ended = false;  // guarded by lock
};

Input& StartedInput() {
  // Never freed: the reader may outlive main().
  static Input* const input = [] {
    auto* shared = new Input;
    std::thread([shared] {
      const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
      char buffer[4096];
      DWORD got = 0;
      while (handle && handle != INVALID_HANDLE_VALUE &&
             ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const std::lock_guard guard(shared->lock);
        shared->pending.append(buffer, static_cast<qsizetype>(got));
        shared->changed.notify_all();
      }
      const std::lock_guard guard(shared->lock);
      shared->ended = true;
      shared->changed.notify_all();
    }).detach();
    return shared;
  }();
  return *input;
}

}  // namespace

bool ReadInputLine(std::chrono::steady_clock::time_point deadline, QByteArray* line) {
  Input& input = StartedInput();
  std::unique_lock guard(input.lock);
  while (true) {
    const qsizetype end = input.pending.indexOf('\n');
    if (end >= 0) {
      *line = input.pending.left(end);
      input.pending.remove(0, end + 1);
      if (line->endsWith('\r')) line->chop(1);
      return true;
    }
    if (input.ended) {
      *line = input.pending;
      input.pending.clear();
      return !line->isEmpty();
    }
    if (input.changed.wait_until(guard, deadline) == std::cv_status::timeout &&
        !input.pending.contains('\n') && !input.ended)
      return false;
  }
}

}  // namespace hostsim
