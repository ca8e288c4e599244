// Help texts for a terminal: rows of a term and its description in two aligned columns, and
// plain paragraphs, wrapped at a line width (80 characters by default). Any thread.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

inline constexpr int kHelpWidth = 80;

struct HelpRow {
  QString term;         // "--config=FILE", "saves pack FOLDER [-o FILE]"
  QString description;  // one paragraph; wrapped to fit
};

// One line per row, "  <term>" then the description starting at `column`, its further lines
// indented to `column`. A term that leaves fewer than two spaces before `column` stands on a line
// of its own and its description starts on the next. No line is longer than `width` unless one
// word is longer than the description column.
QString FormatHelpRows(const QList<HelpRow>& rows, int column, int width = kHelpWidth);

// `text` split into lines of at most `width` characters at spaces, each line after the first
// indented by `indent` spaces; a word longer than the room stays whole on a line of its own.
QString WrapHelpText(const QString& text, int width = kHelpWidth, int indent = 0);

}  // namespace quillet
