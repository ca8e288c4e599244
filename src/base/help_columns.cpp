/*
 * Lays out help text by greedy word wrapping: WrapWords fills each line until the next word would
 * pass the room, and both formatters build their output from its lines.
 */
#include "base/help_columns.h"

#include <QStringList>

namespace quillet {
namespace {

constexpr int kTermIndent = 2;
constexpr int kColumnGap = 2;

// The words of `text` in lines of at most `room` characters.
QStringList WrapWords(const QString& text, int room) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // A word starts a new line only when the current line already holds something, so a word
    // longer than the room sits alone and passes it.
    if (!line.isEmpty() && line.size() + 1 + word.size() > room) {
      lines << line;
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  // Empty text still yields one empty line, so WrapHelpText's first() always has a line to take.
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines;
}

}  // namespace

QString FormatHelpRows(const QList<HelpRow>& rows, int column, int width) {
  const QString indent(column, QLatin1Char(' '));
  QString text;
  for (const HelpRow& row : rows) {
    QString first = QString(kTermIndent, QLatin1Char(' ')) + row.term;
    // With column 24, the term "--config=FILE" gives a 15-character first part, and 15 + 2 ≤ 24,
    // so it is padded to 24; a 23-character first part leaves fewer than two spaces and goes on
    // its own line.
    if (first.size() + kColumnGap > column) {
      text += first + QLatin1Char('\n');
      first = indent;
    } else {
      first = first.leftJustified(column);
    }
    const QStringList lines = WrapWords(row.description, width - column);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      QString line = (i == 0 ? first : indent) + lines[i];
      while (line.endsWith(QLatin1Char(' '))) line.chop(1);
      text += line + QLatin1Char('\n');
    }
  }
  return text;
}

QString WrapHelpText(const QString& text, int width, int indent) {
  const QStringList lines = WrapWords(text, width - indent);
  QString wrapped = lines.first();
  const QString margin(indent, QLatin1Char(' '));
  for (qsizetype i = 1; i < lines.size(); ++i) wrapped += QLatin1Char('\n') + margin + lines[i];
  return wrapped;
}

}  // namespace quillet
