// The form's range check as one table.
#include "settings/range_check.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// The text is read strictly: no spaces, no comma, no "inf" or hex, though "1.", ".5" and "2e0"
// pass, and both bounds are inclusive. Bounds are read leniently, and an empty range accepts any
// text, even an empty one.
TEST(RangeCheckTest, Cases) {
  const struct {
    const char* range;
    const char* text;
    bool valid;
  } cases[] = {
      {"0.100000-5.000000", "5.0000001", false},
      {"0.100000-5.000000", "5", true},
      {"0.100000-5.000000", "5.000000", true},
      {"0.100000-5.000000", "0.1", true},
      {"0.100000-5.000000", "0.0999", false},
      {"0.100000-5.000000", "1.", true},
      {"0.100000-5.000000", ".5", true},
      {"0.100000-5.000000", "", false},
      {"0.100000-5.000000", "1 ", false},
      {"0.100000-5.000000", " 1", false},
      {"0.100000-5.000000", "abc", false},
      {"0.100000-5.000000", "1.2.3", false},
      {"0.100000-5.000000", "1,5", false},
      {"0.100000-5.000000", "2e0", true},
      {"0.100000-5.000000", "inf", false},
      {"0.100000-5.000000", "0x2", false},
      {"1-8", "8", true},
      {"1-8", "9", false},
      {"1-8", "0", false},
      {"1-8", "-1", false},
      {"0-10000", "0", true},
      {"0.000001-999.000000", "0", false},
      {"", "anything at all", true},
      {"", "", true},
      {" 1x-  8y", "8", true},  // bounds are read leniently
      {"abc-8", "0", true},     // a bound without a number is 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWithinAllowedRange(c.range, c.text), c.valid) << c.range << " / '" << c.text << "'";
}

// The strict reader takes a sign and an exponent but refuses a value too large for a double, like
// 1e999; the lenient one skips leading spaces, stops at the first character that can't continue a
// number and gives 0 when no number starts the text.
TEST(RangeCheckTest, Conversions) {
  double value = -1;
  EXPECT_TRUE(ParseStrictNumber("-2.5e1", &value));
  EXPECT_EQ(value, -25);
  EXPECT_FALSE(ParseStrictNumber("1e999", &value));
  EXPECT_EQ(ParseLenientNumber("  30.5abc"), 30.5);
  EXPECT_EQ(ParseLenientNumber("x1"), 0);
  EXPECT_EQ(ParseLenientNumber(""), 0);
}

}  // namespace
}  // namespace quillet
