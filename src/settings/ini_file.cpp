/*
 * Keeps an INI document as its raw lines without line ends, along with the byte-order mark, the
 * line-end style and whether the last line ended. This lets ToText reproduce the loaded bytes
 * apart from the lines that changed. Lookups go through FindSection, which bounds a section by the
 * next header, and then FindKey within those bounds; SetValue edits one line or inserts one. The
 * profile-string helpers each run Load, one read or write, and Save on a fresh object.
 */
#include "settings/ini_file.h"

#include "platform/owner_only_file.h"

#include <QFile>
#include <QFileInfo>

namespace quillet {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// Section name of a header line "[name]", or a null text when the line is no header.
QString SectionName(const QByteArray& line) {
  const QByteArray trimmed = line.trimmed();
  if (!trimmed.startsWith('[')) return QString();
  qsizetype close = trimmed.indexOf(']');
  // A missing ']' takes the rest of the line as the name, so "[Game" names Game.
  if (close < 0) close = trimmed.size();
  const QString name = QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
  // An empty name, as from "[]", is returned as an empty text rather than a null one, so the line
  // still counts as a header and ends the section before it.
  return name.isNull() ? QStringLiteral("") : name;
}

bool SplitKeyLine(const QByteArray& line, QString* key, QString* value) {
  // The line is split at the first '=', so a value may hold '=' while a key cannot.
  const qsizetype equals = line.indexOf('=');
  if (equals < 0) return false;
  *key = QString::fromUtf8(line.left(equals)).trimmed();
  if (value) *value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
  return true;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QByteArray KeyLine(const QString& key, const QString& value) {
  return key.toUtf8() + '=' + value.toUtf8();
}

}  // namespace

bool IniFile::Load(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    LoadText(QByteArray());
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) return false;
  LoadText(file.readAll());
  return true;
}

void IniFile::LoadText(const QByteArray& text) {
  QByteArray body = text;
  has_bom_ = body.startsWith(kBom);
  if (has_bom_) body.remove(0, kBom.size());
  // CRLF is chosen when any CRLF occurs or when the text has no line feed at all (empty or a
  // single line); only LF-only texts keep LF.
  line_end_ =
      (body.contains("\r\n") || !body.contains('\n')) ? QByteArray("\r\n") : QByteArray("\n");
  lines_.clear();
  ends_with_line_end_ = body.isEmpty() || body.endsWith('\n');
  if (body.isEmpty()) return;
  // Dropping the final line feed first keeps split from adding an empty last line.
  if (body.endsWith('\n')) body.chop(1);
  for (QByteArray& line : body.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    lines_.append(std::move(line));
  }
}

qsizetype IniFile::FindSection(const QString& section, qsizetype* end) const {
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const QString name = SectionName(lines_[i]);
    if (name.isNull() || !SameName(name, section)) continue;
    qsizetype after = i + 1;
    while (after < lines_.size() && SectionName(lines_[after]).isNull()) ++after;
    *end = after;
    return i;
  }
  return -1;
}

qsizetype IniFile::FindKey(qsizetype begin, qsizetype end, const QString& key) const {
  for (qsizetype i = begin; i < end; ++i) {
    QString name;
    const QByteArray trimmed = lines_[i].trimmed();
    if (trimmed.startsWith(';')) continue;  // comment
    if (SplitKeyLine(lines_[i], &name, nullptr) && SameName(name, key)) return i;
  }
  return -1;
}

bool IniFile::Value(const QString& section, const QString& key, QString* value) const {
  qsizetype end = 0;
  const qsizetype header = FindSection(section, &end);
  if (header < 0) return false;
  const qsizetype line = FindKey(header + 1, end, key);
  if (line < 0) return false;
  QString name;
  return SplitKeyLine(lines_[line], &name, value);
}

bool IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
  // A key holding '=' would be split somewhere else when read back, and a line break would spread
  // the pair over several lines.
  if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
      key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r')) ||
      key.contains(QLatin1Char('=')) || key.trimmed().isEmpty())
    return false;
  qsizetype end = 0;
  const qsizetype header = FindSection(section, &end);
  if (header < 0) {
    ends_with_line_end_ = true;
    lines_.append('[' + section.toUtf8() + ']');
    lines_.append(KeyLine(key, value));
    return true;
  }
  const qsizetype line = FindKey(header + 1, end, key);
  if (line >= 0) {
    lines_[line] = KeyLine(key, value);
    return true;
  }
  // After the section's last non-blank line, so that a blank line before the next section stays.
  if (end == lines_.size()) ends_with_line_end_ = true;
  qsizetype insert_at = end;
  while (insert_at > header + 1 && lines_[insert_at - 1].trimmed().isEmpty()) --insert_at;
  lines_.insert(insert_at, KeyLine(key, value));
  return true;
}

QByteArray IniFile::ToText() const {
  QByteArray text = has_bom_ ? kBom : QByteArray();
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    text += lines_[i];
    // A line end goes between lines, and after the last line only when the loaded text ended with
    // one or a write set it.
    if (i + 1 < lines_.size() || ends_with_line_end_) text += line_end_;
  }
  return text;
}

bool IniFile::Save(const QString& path) const {
  QString unused;
  return WriteFileAtomically(path, ToText(), FileModeRule::kOwnerOnly, &unused);
}

QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& fallback) {
  IniFile file;
  QString value;
  // A file that cannot be read and a missing key both give the fallback.
  if (!file.Load(path) || !file.Value(section, key, &value)) return fallback;
  return value;
}

bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
  IniFile file;
  if (!file.Load(path)) return false;
  if (!file.SetValue(section, key, value)) return false;
  // The file is saved only after a successful edit, so it stays unchanged when the value is
  // refused.
  return file.Save(path);
}

}  // namespace quillet
