// Marks on the way from exec to the window's first paint, for profiling the start. With
// QUILLET_START_PROFILE set in the environment each mark writes one line to the standard error
// stream: the wall time in milliseconds since the process was started (since the moment given in
// QUILLET_START_T0_NS, CLOCK_MONOTONIC nanoseconds, which the window start benchmark sets just
// before it forks; else since the first mark) and the process's CPU time so far. Without the
// variable a mark costs one test of a flag. UI thread.
#pragma once

namespace quillet {

void StartMark(const char* what);

}  // namespace quillet
