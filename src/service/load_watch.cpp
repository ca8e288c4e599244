/*
 * Next compares each reading with the last one to flag a change, and counts readings above the
 * threshold in a row until there are three.
 */
#include "service/load_watch.h"

namespace quillet {

LoadWatch::LoadWatch(std::optional<int> restart_above) : restart_above_(restart_above) {}

LoadWatch::Step LoadWatch::Next(std::optional<int> percent) {
  Step step;
  step.changed = !has_reading_ || percent != last_;
  has_reading_ = true;
  last_ = percent;
  if (restart_above_ && percent && *percent > *restart_above_) {
    ++checks_above_;
  } else {
    // A missing reading, one at or below the threshold, or having no threshold at all ends the
    // run. With threshold 80, readings 81, 90 and 85 make the third step due.
    checks_above_ = 0;
  }
  step.checks_above = checks_above_;
  step.restart_due = checks_above_ >= kChecksAboveBeforeRestart;
  return step;
}

}  // namespace quillet
