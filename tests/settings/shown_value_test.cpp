// How values read in the form: numbers without trailing zeros, ranges with a dash, texts without
// quotes, switches and drop-downs by their words.
#include "settings/shown_value.h"

#include <gtest/gtest.h>

#include <utility>

namespace quillet {
namespace {

// Checks the helpers that turn stored setting values into the form's text. TrimmedNumberText drops
// trailing zeros after a point, and the point too once only zeros followed it. It leaves
// exponents, quoted or non-numeric text and a bare trailing point as written. ShownRangeText
// splits a range at its dash. ShownFormValue chooses by the item's kind and returns anything it
// cannot match unchanged.
TEST(ShownValue, NumbersLoseOnlyTrailingZeros) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {{"30.000000", "30"},    {"0.100000", "0.1"},
               {"-2.500", "-2.5"},     {"100", "100"},
               {"1000.0", "1000"},     {"0.0", "0"},
               {"1e5", "1e5"},         {"1.", "1."},
               {"abc.000", "abc.000"}, {"", ""},
               {"2.05", "2.05"},       {"\"1.000\"", "\"1.000\""}};
  for (const auto& c : cases) EXPECT_EQ(TrimmedNumberText(c.text), c.shown) << c.text;
}

TEST(ShownValue, RangesReadAsTwoNumbers) {
  EXPECT_EQ(ShownRangeText("0.100000-5.000000"), "0.1 \u2013 5");
  EXPECT_EQ(ShownRangeText("1000-10000"), "1000 \u2013 10000");
  // A range needs exactly one dash between two numbers. A leading dash, a single number or two
  // dashes return the input as it is.
  for (const char* odd : {"", "5", "1-2-3", "-5"}) EXPECT_EQ(ShownRangeText(odd), odd) << odd;
}

TEST(ShownValue, EachKindShowsAsTheFormDoes) {
  EditItemModel number;
  number.key = "ExpRate";
  number.type = kEditText;
  EditItemModel text = number;
  text.key = "ServerName";
  text.is_string = true;
  EditItemModel toggle = number;
  toggle.type = kEditSwitch;
  EditItemModel choice = number;
  choice.type = kEditDropDown;
  for (const auto& [name, value] :
       {std::pair{"Item And Equipment", "ItemAndEquipment"}, std::pair{"All", "All"}}) {
    EditDropItem drop;
    drop.name = name;
    drop.value = value;
    choice.drop_values.append(drop);
  }
  const struct {
    const EditItemModel* item;
    const char* value;
    const char* shown;
  } cases[] = {{&number, "2.000000", "2"},  {&text, "\"1.000\"", "1.000"},
               {&toggle, "True", "On"},     {&toggle, "false", "Off"},
               {&toggle, "yes", "yes"},     {&choice, "ItemAndEquipment", "Item And Equipment"},
               {&choice, "Bogus", "Bogus"}, {nullptr, "2.000000", "2.000000"}};
  // Switch words match True and False whatever their letter case. Other words, unknown drop values
  // and a null item all pass through untouched. A text item loses its quotes but keeps its zeros.
  for (const auto& c : cases)
    EXPECT_EQ(ShownFormValue(c.item, c.value, "On", "Off"), c.shown) << c.value;
}

}  // namespace
}  // namespace quillet
