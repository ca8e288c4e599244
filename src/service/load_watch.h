// What a watch of the server's memory load does with each reading: whether the load changed (so
// it is printed) and whether the server should be restarted because the load stayed above the
// threshold for three checks in a row. The restart cool-down is the caller's to check. Pure
// logic; one thread.
#pragma once

#include <optional>

namespace quillet {

class LoadWatch {
 public:
  static constexpr int kChecksAboveBeforeRestart = 3;

  // `restart_above`: a percentage from 1 to 99, or nothing to only watch.
  explicit LoadWatch(std::optional<int> restart_above = std::nullopt);

  struct Step {
    bool changed = false;      // first reading, or another percentage or outcome than last
    bool restart_due = false;  // the load has been above the threshold for three checks
    int checks_above = 0;      // readings above the threshold in a row, this one included
  };
  // One reading: the percentage, or nothing when it could not be read (which breaks a run of
  // readings above the threshold).
  Step Next(std::optional<int> percent);
  // After a restart, or one refused inside the cool-down: three new readings above the threshold
  // are needed before the next.
  void StartOver() { checks_above_ = 0; }

 private:
  std::optional<int> restart_above_;
  bool has_reading_ = false;
  std::optional<int> last_;
  int checks_above_ = 0;
};

}  // namespace quillet
