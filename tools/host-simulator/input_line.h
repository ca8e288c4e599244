// The host simulator's serve mode reads its instructions from standard input, one line each, with
// a deadline. Main thread only.
#pragma once

#include <QByteArray>

#include <chrono>

namespace hostsim {

// Reads one line from standard input (without its line break), waiting at most until `deadline`.
// False at the end of input or the deadline; a last line without a line break still counts.
bool ReadInputLine(std::chrono::steady_clock::time_point deadline, QByteArray* line);

}  // namespace hostsim
