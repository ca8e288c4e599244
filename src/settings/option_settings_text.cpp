#include "settings/option_settings_text.h"

#include "settings/world_option_list.h"

#include <QStringDecoder>

namespace quillet {
namespace {

bool IsSectionHeader(const QString& trimmed) { return trimmed.startsWith(QLatin1Char('[')); }

QString SectionName(const QString& trimmed) {
  qsizetype close = trimmed.indexOf(QLatin1Char(']'));
  if (close < 0) close = trimmed.size();
  return trimmed.mid(1, close - 1).trimmed();
}

bool IsComment(const QString& trimmed) {
  return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// Scans one line's part of the value, carrying the nesting depth. Returns false with `error` for
// a stray ")" or an unclosed quote; `closed_at` receives the index just after the ")" that closes
// the whole value, or -1.
bool ScanPart(const QString& part, int line, int* depth, qsizetype* closed_at, QString* error) {
  bool quoted = false;
  *closed_at = -1;
  for (qsizetype i = 0; i < part.size(); ++i) {
    const QChar c = part[i];
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == QLatin1Char('(')) {
      ++*depth;
    } else if (c == QLatin1Char(')')) {
      if (--*depth < 0) {
        *error = QStringLiteral("line %1: a \")\" closes no \"(\"").arg(line);
        return false;
      }
      if (*depth == 0) {
        *closed_at = i + 1;
        return true;
      }
    }
  }
  if (quoted) {
    *error = QStringLiteral(
                 "line %1: a double quote is not closed on its line (a quoted text cannot be "
                 "joined over a line break)")
                 .arg(line);
    return false;
  }
  return true;
}

// The file's text: UTF-8 (a byte-order mark dropped), or UTF-16 when it starts with a byte-order
// mark, as Windows editors write it.
QString DecodeFileText(const QByteArray& file_text) {
  const bool little = file_text.startsWith("\xFF\xFE");
  const bool big = file_text.startsWith("\xFE\xFF");
  if (!little && !big) return QString::fromUtf8(file_text);
  QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                         QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(file_text.mid(2));
  return text;
}

// The 1-based lines, from `from` on, that give OptionSettings inside a `section` section.
QList<int> KeyLines(const QStringList& lines, qsizetype from, const QString& section,
                    const QString& key) {
  QList<int> found;
  bool inside = true;  // `from` lies inside the section
  for (qsizetype index = from; index < lines.size(); ++index) {
    const QString trimmed = lines[index].trimmed();
    if (IsSectionHeader(trimmed)) {
      inside = SectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inside || IsComment(trimmed)) continue;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals >= 0 && trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
      found.append(static_cast<int>(index) + 1);
  }
  return found;
}

// The file's lines, decoded, without a byte-order mark and without the CR of CR LF line ends.
QStringList FileLines(const QByteArray& file_text) {
  QString text = DecodeFileText(file_text);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

// The 0-based index of the line after the first `section` header, or -1 when there is none.
qsizetype SectionStart(const QStringList& lines, const QString& section) {
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const QString trimmed = lines[index].trimmed();
    if (IsSectionHeader(trimmed) && SectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0)
      return index + 1;
  }
  return -1;
}

// The 1-based line of the first `key` in the section that begins at `from`, with its value's
// first part (trimmed) in `first`; 0 when the section does not give it.
int FirstKeyLine(const QStringList& lines, qsizetype from, const QString& key, QString* first) {
  for (qsizetype index = from; index < lines.size(); ++index) {
    const QString& line = lines[index];
    if (IsSectionHeader(line.trimmed())) break;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    *first = line.mid(equals + 1).trimmed();
    return static_cast<int>(index) + 1;
  }
  return 0;
}

// The refusal of a section that gives OptionSettings on each of the lines `given` (two or more).
QString RepeatedKeyError(const QList<int>& given) {
  QStringList numbers;
  for (const int line : given) numbers.append(QString::number(line));
  const QString last = numbers.takeLast();
  return QStringLiteral(
             "lines %1 and %2 each give OptionSettings, and the game reads only one of "
             "them: keep one and import again")
      .arg(numbers.join(QStringLiteral(", ")), last);
}

// The next line after `*line_number` (1-based) that holds something carries on the value: its
// trimmed text goes to `part` and `*line_number` moves to it. False with `error` at the section's
// or the file's end, or at a comment line.
bool NextPart(const QStringList& lines, int first_line, int* line_number, QString* part,
              QString* error) {
  for (;;) {
    const qsizetype next_index = *line_number;  // 0-based index of the following line
    if (next_index >= lines.size() || IsSectionHeader(lines[next_index].trimmed())) {
      *error =
          QStringLiteral("line %1: the \"(\" of OptionSettings is never closed").arg(first_line);
      return false;
    }
    ++*line_number;
    *part = lines[next_index].trimmed();
    if (part->isEmpty()) continue;
    if (IsComment(*part)) {
      *error =
          QStringLiteral("line %1: a comment inside the wrapped OptionSettings cannot be joined")
              .arg(*line_number);
      return false;
    }
    return true;
  }
}

// Joins the value into `result`, from its first line's part `first` on, part by part up to the
// ")" that closes it. False with the result's error when it cannot be joined.
bool JoinValue(const QStringList& lines, const QString& first, OptionSettingsText* result) {
  int depth = 0;
  QString part = first;
  int line_number = result->first_line;
  for (;;) {
    qsizetype closed_at = -1;
    if (!ScanPart(part, line_number, &depth, &closed_at, &result->error)) return false;
    if (closed_at >= 0) {
      if (!part.mid(closed_at).trimmed().isEmpty()) {
        result->error = QStringLiteral("line %1: text follows the \")\" that closes OptionSettings")
                            .arg(line_number);
        return false;
      }
      result->segments.append({result->value.size(), line_number});
      result->value += part.left(closed_at);
      result->last_line = line_number;
      return true;
    }
    result->segments.append({result->value.size(), line_number});
    result->value += part;
    if (!NextPart(lines, result->first_line, &line_number, &part, &result->error)) return false;
  }
}

}  // namespace

int OptionSettingsText::LineAt(qsizetype offset) const {
  int line = first_line;
  for (const Segment& segment : segments)
    if (segment.offset <= offset) line = segment.line;
  return line;
}

OptionSettingsText FindOptionSettingsText(const QByteArray& file_text) {
  OptionSettingsText result;
  const QStringList lines = FileLines(file_text);
  const QString section = QString::fromLatin1(kWorldSettingsSection);
  const QString key = QString::fromLatin1(kOptionSettingsKey);
  const qsizetype start = SectionStart(lines, section);
  if (start < 0) {
    result.error = QStringLiteral("no [%1] section").arg(section);
    result.missing = true;
    return result;
  }
  QString first;
  result.first_line = FirstKeyLine(lines, start, key, &first);
  if (result.first_line == 0) {
    result.error = QStringLiteral("no OptionSettings in [%1]").arg(section);
    result.missing = true;
    return result;
  }
  // The game reads one OptionSettings line; which of two it takes is not ours to guess.
  const QList<int> given = KeyLines(lines, result.first_line - 1, section, key);
  if (given.size() > 1) {
    result.error = RepeatedKeyError(given);
    return result;
  }
  if (!first.startsWith(QLatin1Char('('))) {
    result.error =
        QStringLiteral(
            "line %1: OptionSettings must be a list in parentheses, \"(Name=Value,...)\"")
            .arg(result.first_line);
    return result;
  }
  if (!JoinValue(lines, first, &result)) return result;
  result.ok = true;
  return result;
}

}  // namespace quillet
