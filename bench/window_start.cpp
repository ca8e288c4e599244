// Window start: the time from exec to the first mapped top-level window of two programs, side by
// side in alternating pairs on the X display of $DISPLAY (a bare X server such as Xvfb, without a
// window manager, so that a program's top-level windows are children of the root window).
//
//   window_start [--runs N] [--warmup N] [--linger MS] PROGRAM_A PROGRAM_B
//
// Each run starts the program (in the environment of this one), waits for the X server's
// MapNotify of its first top-level window that is not override-redirect, records the time since
// just before fork() and the CPU time the program has used until then (its process CPU clock,
// which counts threads that have already ended too, and which the load of other processes on the
// machine changes far less than the wall time), then ends the program with SIGTERM (after --linger milliseconds, so that a
// program that profiles its start can write its marks after the first paint) and waits for it.
// Prints every pair and the medians of A, B and A/B pair by pair. Not a test: it asserts nothing.
#include <xcb/xcb.h>

#include <time.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Display {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
};

bool OpenDisplay(Display* display) {
  int screen_number = 0;
  display->connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(display->connection)) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display->connection));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  display->root = screens.data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(
      display->connection, display->root, XCB_CW_EVENT_MASK, &mask);
  if (xcb_generic_error_t* error = xcb_request_check(display->connection, cookie)) {
    std::free(error);
    return false;
  }
  return true;
}

void DrainEvents(Display* display) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(display->connection)) std::free(event);
}

// Waits at most `timeout_ms` for a top-level window to be mapped.
bool WaitForMap(Display* display, int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(display->connection)) {
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                          !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
      std::free(event);
      if (mapped) return true;
    }
    if (xcb_connection_has_error(display->connection)) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd descriptor{xcb_get_file_descriptor(display->connection), POLLIN, 0};
    ::poll(&descriptor, 1, static_cast<int>(left));
  }
}

// The CPU time process `pid` has used so far, in milliseconds: all its threads, also those that
// have ended (summing /proc/PID/task/*/schedstat would miss those); nothing when it cannot be read.
std::optional<double> CpuMilliseconds(pid_t pid) {
  clockid_t clock = 0;
  timespec used{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
    return std::nullopt;
  return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

struct Start {
  double wall_ms = 0;  // from just before fork() to the first mapped window
  double cpu_ms = 0;   // CPU time of the program's threads until then
};

// One start of `program`; nothing on a failure.
std::optional<Start> TimeOneStart(Display* display, const char* program, int linger_ms) {
  DrainEvents(display);
  const Clock::time_point start = Clock::now();
  // The fork's moment for a program that profiles its own start (quillet with
  // QUILLET_START_PROFILE set); other programs ignore it. steady_clock is CLOCK_MONOTONIC.
  const std::string origin = std::to_string(
      std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count());
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::setenv("QUILLET_START_T0_NS", origin.c_str(), 1);
    ::execl(program, program, static_cast<char*>(nullptr));
    std::perror(program);
    ::_exit(127);
  }
  const bool mapped = WaitForMap(display, 20000);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const std::optional<double> cpu = CpuMilliseconds(pid);
  if (linger_ms > 0) ::usleep(static_cast<useconds_t>(linger_ms) * 1000);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  DrainEvents(display);
  if (!mapped) {
    std::fprintf(stderr, "%s: no window was mapped\n", program);
    return std::nullopt;
  }
  if (!cpu) {
    std::fprintf(stderr, "%s: its CPU time could not be read\n", program);
    return std::nullopt;
  }
  return Start{ms, *cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  int warmup = 2;
  int linger_ms = 0;
  std::vector<const char*> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--linger") == 0 && i + 1 < argc) {
      linger_ms = std::max(0, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      warmup = std::max(0, std::atoi(argv[++i]));
    } else {
      programs.push_back(argv[i]);
    }
  }
  if (programs.size() != 2) {
    std::fprintf(stderr,
                 "usage: window_start [--runs N] [--warmup N] [--linger MS] PROGRAM_A PROGRAM_B\n");
    return 2;
  }
  Display display;
  if (!OpenDisplay(&display)) {
    std::fprintf(stderr, "cannot watch the root window of $DISPLAY\n");
    return 1;
  }
  for (int i = 0; i < warmup; ++i) {
    for (const char* program : programs) {
      if (!TimeOneStart(&display, program, linger_ms)) return 1;
    }
  }
  std::vector<double> a, b, ratio, a_cpu, b_cpu, cpu_ratio;
  std::printf("pair  A ms  B ms  A/B    A cpu  B cpu  A/B cpu\n");
  for (int i = 0; i < runs; ++i) {
    const std::optional<Start> first = TimeOneStart(&display, programs[0], linger_ms);
    const std::optional<Start> second = TimeOneStart(&display, programs[1], linger_ms);
    if (!first || !second) return 1;
    a.push_back(first->wall_ms);
    b.push_back(second->wall_ms);
    ratio.push_back(first->wall_ms / second->wall_ms);
    a_cpu.push_back(first->cpu_ms);
    b_cpu.push_back(second->cpu_ms);
    cpu_ratio.push_back(first->cpu_ms / second->cpu_ms);
    std::printf("%4d %6.1f %6.1f %6.3f %6.1f %6.1f %6.3f\n", i + 1, first->wall_ms, second->wall_ms,
                ratio.back(), first->cpu_ms, second->cpu_ms, cpu_ratio.back());
  }
  std::printf("A: %s\nB: %s\n", programs[0], programs[1]);
  std::printf("median of %d pairs: A %.1f ms, B %.1f ms, A/B %.3f (min %.3f, max %.3f)\n", runs,
              Median(a), Median(b), Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()));
  std::printf(
      "CPU until the window is mapped: A %.1f ms, B %.1f ms, A/B %.3f (min %.3f, max %.3f)\n",
      Median(a_cpu), Median(b_cpu), Median(cpu_ratio),
      *std::min_element(cpu_ratio.begin(), cpu_ratio.end()),
      *std::max_element(cpu_ratio.begin(), cpu_ratio.end()));
  xcb_disconnect(display.connection);
  return 0;
}
