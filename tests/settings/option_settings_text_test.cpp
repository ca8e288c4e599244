// Finding the OptionSettings value of a settings file's text for an import: one line as written,
// a hand-wrapped value joined with the lines it came from, and every unbalanced or unjoinable form
// refused with its line number.
#include "settings/option_settings_text.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// The value is found despite a byte-order mark, a leading comment, CRLF endings, a lower-case
// section and key, and spaces around "="; the trailing spaces are dropped, and the comma and "("
// inside the quoted text neither end nor open anything.
TEST(OptionSettingsText, OneLineIsTakenAsWritten) {
  const OptionSettingsText found = FindOptionSettingsText(
      "\xEF\xBB\xBF; comment\r\n[/script/pal.palgameworldsettings]\r\n"
      "optionsettings = (A=1,B=\"x, (y\",C=(P,Q))  \r\n");
  ASSERT_TRUE(found.ok) << found.error.toStdString();
  EXPECT_EQ(found.value, "(A=1,B=\"x, (y\",C=(P,Q))");
  EXPECT_EQ(found.first_line, 3);
  EXPECT_EQ(found.last_line, 3);
  EXPECT_FALSE(found.joined());
}

TEST(OptionSettingsText, AWrappedValueIsJoinedWithItsLines) {
  const OptionSettingsText found = FindOptionSettingsText(
      "[Other]\nOptionSettings=(Z=9)\n[/Script/Pal.PalGameWorldSettings]\n"
      "OptionSettings=(A=1,\n"
      "    B=\"two, words\",\n"
      "\n"
      "    C=(Steam,\n"
      "       Xbox),D=4\n"
      ")\n"
      "Other=1\n");
  ASSERT_TRUE(found.ok) << found.error.toStdString();
  EXPECT_EQ(found.value, "(A=1,B=\"two, words\",C=(Steam,Xbox),D=4)");
  EXPECT_EQ(found.first_line, 4);
  EXPECT_EQ(found.last_line, 9);
  EXPECT_TRUE(found.joined());
  EXPECT_EQ(found.LineAt(found.value.indexOf("A=")), 4);
  EXPECT_EQ(found.LineAt(found.value.indexOf("B=")), 5);
  EXPECT_EQ(found.LineAt(found.value.indexOf("Xbox")), 8);
  EXPECT_EQ(found.LineAt(found.value.indexOf("D=")), 8);
}

// Every case is refused; missing is true only where the section or the key is absent, not where a
// value is there but malformed.
TEST(OptionSettingsText, UnbalancedOrUnjoinableValuesAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    bool missing;
    // Only a prefix of the error, since the check below uses startsWith.
    const char* error;
  } cases[] = {
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=1,B=2\n", false,
       "line 2: the \"(\" of OptionSettings is never closed"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=1,\nB=2\n[Next]\nC=3)\n", false,
       "line 2: the \"(\" of OptionSettings is never closed"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=1,\nB=\"open,\nC=2\")\n", false,
       "line 3: a double quote is not closed on its line"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=\"x)\n", false,
       "line 2: a double quote is not closed"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=1))\n", false,
       "line 2: text follows the \")\""},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=1),B=2)\n", false,
       "line 2: text follows the \")\""},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(A=1,\n; note\nB=2)\n", false,
       "line 3: a comment inside"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=A=1,B=2\n", false,
       "line 2: OptionSettings must be a list in parentheses"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=A=1)\n", false,
       "line 2: OptionSettings must be a list in parentheses"},
      {"[/Script/Pal.PalGameWorldSettings]\nOther=(A=1)\n", true, "no OptionSettings"},
      {"[Other]\nOptionSettings=(A=1)\n", true, "no [/Script/Pal.PalGameWorldSettings]"},
      {"", true, "no [/Script/Pal.PalGameWorldSettings]"},
  };
  for (const auto& c : cases) {
    const OptionSettingsText found = FindOptionSettingsText(c.text);
    EXPECT_FALSE(found.ok) << c.text;
    EXPECT_EQ(found.missing, c.missing) << c.text;
    EXPECT_TRUE(found.error.startsWith(QString::fromUtf8(c.error))) << found.error.toStdString();
  }
}

}  // namespace
}  // namespace quillet
