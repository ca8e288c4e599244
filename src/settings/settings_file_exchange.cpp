#include "settings/settings_file_exchange.h"

#include "platform/owner_only_file.h"
#include "settings/option_settings_text.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quillet {
namespace {

// A settings file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
// How much of an unread piece a report repeats.
constexpr qsizetype kShownPieceLength = 40;

// An unread piece as a report may show it: never a value (it may be a password), so a piece with
// a "=" is shown up to it; long pieces are cut short.
QString Shown(const QString& piece) {
  QString shown = piece.trimmed();
  const qsizetype equals = shown.indexOf(QLatin1Char('='));
  const bool has_value = equals >= 0 && equals + 1 < shown.size();
  if (equals >= 0) shown.truncate(equals + 1);
  if (shown.size() > kShownPieceLength)
    return shown.left(kShownPieceLength) + QStringLiteral("...");
  return has_value ? shown + QStringLiteral("...") : shown;
}

bool IsSettingName(const QString& key) {
  static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return name.match(key).hasMatch();
}

// The file's bytes, at most one more than a settings file may hold. False with `error` when it is
// no readable file or too large for one.
bool ReadFileBytes(const QString& path, QByteArray* bytes, QString* error) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    *error = QStringLiteral("%1 is not a readable file").arg(path);
    return false;
  }
  if (info.size() > kMaxSettingsFileBytes) {
    *error = QStringLiteral("%1 is too large for a settings file").arg(path);
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("%1 cannot be read").arg(path);
    return false;
  }
  *bytes = file.read(kMaxSettingsFileBytes + 1);
  return true;
}

// Why a pair is not taken: a key that is no setting name, or one given before (the first value
// counts); empty when it is taken.
QString PairRefusal(const QString& key, const QSet<QString>& seen) {
  if (!IsSettingName(key)) {
    return QStringLiteral(
               "\"%1\" is not a setting name (letters, digits and "
               "\"_\" only)")
        .arg(key);
  }
  if (seen.contains(key)) return QStringLiteral("repeats %1; the first value counts").arg(key);
  return QString();
}

// Takes the value's pairs into the read's list, and every piece or pair that is not taken into
// its unread pieces with the file line it came from.
void TakePairs(const OptionSettingsText& found, SettingsFileRead* read) {
  WorldOptionList all;
  QList<UnreadOptionPiece> pieces;
  all.ParseOptionList(found.value, &pieces);
  for (const UnreadOptionPiece& piece : pieces)
    read->unread.append({found.LineAt(piece.offset), Shown(piece.text), piece.reason});
  // The pairs' own places, for the line of a name that is refused.
  QSet<QString> seen;
  qsizetype from = 0;
  for (const WorldOption& option : all.options()) {
    const qsizetype at = found.value.indexOf(option.key + QLatin1Char('='), from);
    const int line = found.LineAt(at < 0 ? from : at);
    if (at >= 0) from = at + option.key.size();
    const QString written = option.key + QLatin1Char('=') + option.value;
    const QString refusal = PairRefusal(option.key, seen);
    if (!refusal.isEmpty()) {
      read->unread.append({line, Shown(written), refusal});
      continue;
    }
    seen.insert(option.key);
    read->list.SetValue(option);
  }
}

}  // namespace

SettingsFileRead ReadSettingsFile(const QString& path) {
  SettingsFileRead read;
  QByteArray bytes;
  if (!ReadFileBytes(path, &bytes, &read.error)) return read;
  const OptionSettingsText found = FindOptionSettingsText(bytes);
  if (found.missing) {
    read.error = QStringLiteral("%1 has no OptionSettings in [%2]")
                     .arg(path, QString::fromLatin1(kWorldSettingsSection));
    return read;
  }
  if (!found.ok) {
    read.error = QStringLiteral("%1, %2").arg(path, found.error);
    return read;
  }
  read.first_line = found.first_line;
  read.last_line = found.last_line;
  TakePairs(found, &read);
  std::stable_sort(read.unread.begin(), read.unread.end(),
                   [](const SettingsFileRead::Unread& a, const SettingsFileRead::Unread& b) {
                     return a.line < b.line;
                   });
  if (read.list.isEmpty()) {
    read.error = QStringLiteral("The OptionSettings of %1 hold no KEY=VALUE pairs").arg(path);
    return read;
  }
  read.ok = true;
  return read;
}

QByteArray SettingsFileText(const WorldOptionList& list) {
  return QByteArray("[") + kWorldSettingsSection + "]\r\n" + kOptionSettingsKey + '=' +
         list.ToOptionListText().toUtf8() + "\r\n";
}

bool WriteSettingsFile(const WorldOptionList& list, const QString& path, QString* error) {
  QString why;
  if (WriteFileAtomically(path, SettingsFileText(list), FileModeRule::kOwnerOnlyWhenNew, &why))
    return true;
  *error = QStringLiteral("%1 cannot be written: %2").arg(path, why);
  return false;
}

}  // namespace quillet
