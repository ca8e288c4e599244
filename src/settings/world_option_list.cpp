#include "settings/world_option_list.h"

#include "settings/ini_file.h"

#include <QStringList>

namespace quillet {
namespace {

// Splits at every `separator` outside double quotes. Text with an odd number of quotes has no
// trustworthy quoting, so it is split at every separator.
QList<QStringView> SplitOutsideQuotes(QStringView text, QChar separator) {
  if (text.count(QLatin1Char('"')) % 2 != 0) return text.split(separator);
  QList<QStringView> pieces;
  bool quoted = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (!quoted && text[i] == separator) {
      pieces.append(text.mid(start, i - start));
      start = i + 1;
    }
  }
  pieces.append(text.mid(start));
  return pieces;
}

QString JoinedPairs(const QList<WorldOption>& options) {
  QStringList pairs;
  pairs.reserve(options.size());
  for (const WorldOption& option : options)
    pairs.append(option.key + QLatin1Char('=') + option.value);
  return pairs.join(QLatin1Char(','));
}

}  // namespace

bool WorldOptionList::ParseOptionList(const QString& text) {
  if (text.size() < 3) return false;
  const QStringView inner = QStringView(text).mid(1, text.size() - 2);
  for (QStringView piece : SplitOutsideQuotes(inner, QLatin1Char(','))) {
    const QList<QStringView> parts = SplitOutsideQuotes(piece, QLatin1Char('='));
    if (parts.size() != 2) continue;
    options_.append({parts[0].toString(), parts[1].toString()});
  }
  return true;
}

bool WorldOptionList::LoadFromFile(const QString& path) {
  return ParseOptionList(ReadProfileString(path, QString::fromLatin1(kWorldSettingsSection),
                                           QString::fromLatin1(kOptionSettingsKey)));
}

QString WorldOptionList::FindValue(const QString& key) const {
  for (const WorldOption& option : options_)
    if (option.key == key) return option.value;
  return QString();
}

void WorldOptionList::SetValue(const WorldOption& option) {
  for (WorldOption& existing : options_) {
    if (existing.key == option.key) {
      existing.value = option.value;
      return;
    }
  }
  options_.append(option);
}

bool WorldOptionList::SaveToFile(const QString& path) const {
  return WriteProfileString(path, QString::fromLatin1(kWorldSettingsSection),
                            QString::fromLatin1(kOptionSettingsKey), ToOptionListText());
}

QString WorldOptionList::ToOptionListText() const {
  return QLatin1Char('(') + JoinedPairs(options_) + QLatin1Char(')');
}

QString WorldOptionList::ToSettingsText() const {
  return QLatin1Char('[') + QString::fromLatin1(kWorldSettingsSection) + QStringLiteral("]\r\n") +
         QString::fromLatin1(kOptionSettingsKey) + QLatin1Char('=') + ToOptionListText();
}

}  // namespace quillet
