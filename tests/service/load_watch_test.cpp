// The load watch's decisions, reading by reading: what is printed and when a restart is due.
#include "service/load_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillet {
namespace {

struct Reading {
  std::optional<int> percent;
  bool changed;
  bool restart_due;
};

TEST(LoadWatchTest, ThreeReadingsAboveInARowMakeARestartDue) {
  LoadWatch watch(90);
  const std::vector<Reading> readings = {
      {40, true, false}, {40, false, false},          {91, true, false},
      {95, true, false}, {std::nullopt, true, false},  // a failed read breaks the run
      {95, true, false}, {90, true, false},            // 90 is not above 90
      {92, true, false}, {92, false, false},          {92, false, true},
  };
  int index = 0;
  for (const Reading& reading : readings) {
    const LoadWatch::Step step = watch.Next(reading.percent);
    EXPECT_EQ(step.changed, reading.changed) << index;
    EXPECT_EQ(step.restart_due, reading.restart_due) << index;
    ++index;
  }
  // After a restart (or a refusal) three new readings are needed.
  watch.StartOver();
  EXPECT_FALSE(watch.Next(92).restart_due);
  EXPECT_FALSE(watch.Next(92).restart_due);
  EXPECT_TRUE(watch.Next(92).restart_due);
}

TEST(LoadWatchTest, WithoutThresholdItOnlyReportsChanges) {
  LoadWatch watch;
  EXPECT_TRUE(watch.Next(99).changed);
  for (int i = 0; i < 5; ++i) {
    const LoadWatch::Step step = watch.Next(99);
    EXPECT_FALSE(step.changed);
    EXPECT_FALSE(step.restart_due);
  }
  EXPECT_TRUE(watch.Next(std::nullopt).changed);
  EXPECT_FALSE(watch.Next(std::nullopt).changed);
}

}  // namespace
}  // namespace quillet
