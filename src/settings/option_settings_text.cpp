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

}  // namespace

int OptionSettingsText::LineAt(qsizetype offset) const {
  int line = first_line;
  for (const Segment& segment : segments)
    if (segment.offset <= offset) line = segment.line;
  return line;
}

OptionSettingsText FindOptionSettingsText(const QByteArray& file_text) {
  OptionSettingsText result;
  QString text = DecodeFileText(file_text);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);

  const QString section = QString::fromLatin1(kWorldSettingsSection);
  const QString key = QString::fromLatin1(kOptionSettingsKey);
  qsizetype index = 0;
  bool found = false;
  for (; index < lines.size() && !found; ++index) {
    const QString trimmed = lines[index].trimmed();
    found =
        IsSectionHeader(trimmed) && SectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
  }
  if (!found) {
    result.error = QStringLiteral("no [%1] section").arg(section);
    result.missing = true;
    return result;
  }
  QString first;
  for (; index < lines.size(); ++index) {
    const QString& line = lines[index];
    if (IsSectionHeader(line.trimmed())) break;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    first = line.mid(equals + 1).trimmed();
    result.first_line = static_cast<int>(index) + 1;
    break;
  }
  if (result.first_line == 0) {
    result.error = QStringLiteral("no OptionSettings in [%1]").arg(section);
    result.missing = true;
    return result;
  }
  // The game reads one OptionSettings line; which of two it takes is not ours to guess.
  const QList<int> given = KeyLines(lines, result.first_line - 1, section, key);
  if (given.size() > 1) {
    QStringList numbers;
    for (const int line : given) numbers.append(QString::number(line));
    const QString last = numbers.takeLast();
    result.error = QStringLiteral(
                       "lines %1 and %2 each give OptionSettings, and the game reads only one of "
                       "them: keep one and import again")
                       .arg(numbers.join(QStringLiteral(", ")), last);
    return result;
  }
  if (!first.startsWith(QLatin1Char('('))) {
    result.error =
        QStringLiteral(
            "line %1: OptionSettings must be a list in parentheses, \"(Name=Value,...)\"")
            .arg(result.first_line);
    return result;
  }

  int depth = 0;
  QString part = first;
  int line_number = result.first_line;
  for (;;) {
    qsizetype closed_at = -1;
    if (!ScanPart(part, line_number, &depth, &closed_at, &result.error)) return result;
    if (closed_at >= 0) {
      if (!part.mid(closed_at).trimmed().isEmpty()) {
        result.error = QStringLiteral("line %1: text follows the \")\" that closes OptionSettings")
                           .arg(line_number);
        return result;
      }
      result.segments.append({result.value.size(), line_number});
      result.value += part.left(closed_at);
      result.last_line = line_number;
      break;
    }
    result.segments.append({result.value.size(), line_number});
    result.value += part;
    // The next line that holds something carries on the value.
    QString next;
    for (;;) {
      const qsizetype next_index = line_number;  // 0-based index of the following line
      if (next_index >= lines.size() || IsSectionHeader(lines[next_index].trimmed())) {
        result.error = QStringLiteral("line %1: the \"(\" of OptionSettings is never closed")
                           .arg(result.first_line);
        return result;
      }
      ++line_number;
      next = lines[next_index].trimmed();
      if (next.isEmpty()) continue;
      if (IsComment(next)) {
        result.error =
            QStringLiteral("line %1: a comment inside the wrapped OptionSettings cannot be joined")
                .arg(line_number);
        return result;
      }
      break;
    }
    part = next;
  }
  result.ok = true;
  return result;
}

}  // namespace quillet
