// Help texts in columns: descriptions start at one column, long descriptions wrap under it, a term
// too wide for its column stands alone, and no line passes the width.
#include "base/help_columns.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace quillet {
namespace {

struct RowsCase {
  const char* name;
  QList<HelpRow> rows;
  int column;
  int width;
  QString expected;
};

TEST(HelpColumns, RowsAlignWrapAndBreakAfterWideTerms) {
  const RowsCase cases[] = {
      {"short rows share the column",
       {{"--yes", "do not ask"}, {"--json", "print JSON"}},
       12,
       80,
       "  --yes     do not ask\n"
       "  --json    print JSON\n"},
      {"a long description wraps under the column",
       {{"pack", "pack a save folder into the upload archive"}},
       10,
       30,
       "  pack    pack a save folder\n"
       "          into the upload\n"
       "          archive\n"},
      {"a term without two spaces before the column stands alone",
       {{"saves pack FOLDER [-o FILE]", "pack a folder"}, {"list", "list"}},
       12,
       80,
       "  saves pack FOLDER [-o FILE]\n"
       "            pack a folder\n"
       "  list      list\n"},
      {"a term that leaves exactly two spaces stays on its line",
       {{"abcdefgh", "fits"}},
       12,
       80,
       "  abcdefgh  fits\n"},
      {"an empty description leaves no trailing spaces", {{"--help", ""}}, 12, 80, "  --help\n"},
      {"a word longer than the room stays whole",
       {{"x", "https://example.invalid/a/very/long/address"}},
       6,
       20,
       "  x   https://example.invalid/a/very/long/address\n"},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatHelpRows(c.rows, c.column, c.width), c.expected);
  }
}

TEST(HelpColumns, ParagraphsWrapAtTheWidthWithAnIndent) {
  EXPECT_EQ(WrapHelpText("one two three four five six", 10), "one two\nthree four\nfive six");
  EXPECT_EQ(WrapHelpText("one two three four", 12, 2), "one two\n  three four");
  EXPECT_EQ(WrapHelpText("short", 80), "short");
  const QString wrapped = WrapHelpText(QString("word ").repeated(60).trimmed());
  for (const QString& line : wrapped.split('\n')) EXPECT_LE(line.size(), kHelpWidth);
  EXPECT_EQ(wrapped.split('\n').join(' '), QString("word ").repeated(60).trimmed());
}

}  // namespace
}  // namespace quillet
