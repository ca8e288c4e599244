/*
 * Reads standard input one byte per read and polls with the time left before each byte. No bytes
 * past the line break are ever taken from the descriptor.
 */
#include "input_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace hostsim {

bool ReadInputLine(std::chrono::steady_clock::time_point deadline, QByteArray* line) {
  line->clear();
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(left.count()));
    // A signal interrupted the poll, so it is retried with the time left recomputed.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    // End of input or a read error: a partial last line still counts.
    if (got <= 0) return !line->isEmpty();
    if (c == '\n') return true;
    line->append(c);
  }
}

}  // namespace hostsim
