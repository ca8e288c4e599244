// Finding the OptionSettings value of a game settings file's text for an import: the first
// "OptionSettings" key in the first "[/Script/Pal.PalGameWorldSettings]" section (names in any
// case, as the INI editor finds them), its parenthesised value checked for balanced parentheses
// and quotes, and a value that people wrapped over several lines joined into one (the game itself
// reads only one line). Pure; any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillet {

struct OptionSettingsText {
  bool ok = false;
  QString error;         // why the value cannot be taken, naming the line
  bool missing = false;  // no such section, or no OptionSettings in it
  QString value;         // "(...)", joined into one line
  int first_line = 0;    // 1-based lines of the file the value spans
  int last_line = 0;
  bool joined() const { return last_line > first_line; }
  // The file line a character of `value` came from.
  int LineAt(qsizetype offset) const;

  // Where each line's part begins in `value`, in order.
  struct Segment {
    qsizetype offset = 0;
    int line = 0;
  };
  QList<Segment> segments;
};

// The text is UTF-8, or UTF-16 with a byte-order mark. Refused (with the line number) when the
// section or key is missing, when the section gives OptionSettings more than once (naming each
// line), when the value does not begin with "(", when a double quote is not closed on its own line
// (a line break inside a quoted text cannot be joined), when a ")" closes nothing, when a "(" is
// never closed before the next section or the end of the file, when a comment line sits inside a
// wrapped value, or when text follows the closing ")". Continuation lines are joined trimmed of
// surrounding blanks; blank lines inside are skipped.
OptionSettingsText FindOptionSettingsText(const QByteArray& file_text);

}  // namespace quillet
