/*
 * Prints start marks to standard error: the first mark reads the environment once into a static
 * profile, and every later mark measures against that profile's origin.
 */
#include "gui/toolkit/start_profile.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace quillet {
namespace {

double Milliseconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Profile {
  bool enabled = false;
  double origin_ms = 0;
};

const Profile& StartProfile() {
  static const Profile profile = [] {
    Profile made;
    made.enabled = std::getenv("QUILLET_START_PROFILE") != nullptr;
    const char* origin = std::getenv("QUILLET_START_T0_NS");
    // Nanoseconds divided by 1e6 give milliseconds, the scale Milliseconds returns: 5000000000
    // becomes 5000. Without the variable, the first mark's own moment is the origin, so it reads
    // near 0.
    made.origin_ms = origin ? std::strtod(origin, nullptr) / 1e6 : Milliseconds(CLOCK_MONOTONIC);
    return made;
  }();
  return profile;
}

}  // namespace

void StartMark(const char* what) {
  const Profile& profile = StartProfile();
  if (!profile.enabled) return;
  std::fprintf(stderr, "start %8.1f ms wall %8.1f ms cpu  %s\n",
               Milliseconds(CLOCK_MONOTONIC) - profile.origin_ms,
               Milliseconds(CLOCK_PROCESS_CPUTIME_ID), what);
}

}  // namespace quillet
