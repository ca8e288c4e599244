#include "settings/world_option_list.h"

#include "settings/ini_file.h"

#include <QStringList>

namespace quillet {
namespace {

// Whether `text` has an even number of double quotes.
bool QuotesPair(QStringView text) { return text.count(QLatin1Char('"')) % 2 == 0; }

// Whether the parentheses of `text` outside quotes (when `honour_quotes`) open and close in
// order, each closing one after its opening one.
bool ParenthesesPair(QStringView text, bool honour_quotes) {
  bool quoted = false;
  int depth = 0;
  for (QChar c : text) {
    if (honour_quotes && c == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (!quoted && c == QLatin1Char('(')) {
      ++depth;
    } else if (!quoted && c == QLatin1Char(')')) {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

// Splits at every `separator` outside double quotes and outside parentheses, so that a quoted
// text and a parenthesised list such as "(Steam,Xbox,PS5,Mac)" stay one value. Quotes are
// honoured only when they pair up, parentheses only when they nest properly; text without
// trustworthy quoting or nesting is split where that kind of grouping would have held it together.
QList<QStringView> SplitOutsideGroups(QStringView text, QChar separator) {
  const bool honour_quotes = QuotesPair(text);
  const bool honour_parentheses = ParenthesesPair(text, honour_quotes);
  QList<QStringView> pieces;
  bool quoted = false;
  int depth = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (honour_quotes && c == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (honour_parentheses && c == QLatin1Char('(')) {
      ++depth;
    } else if (honour_parentheses && c == QLatin1Char(')')) {
      --depth;
    } else if (depth == 0 && c == separator) {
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

bool WorldOptionList::ParseOptionList(const QString& text, QList<UnreadOptionPiece>* unread) {
  if (text.size() < 3) return false;
  const QStringView inner = QStringView(text).mid(1, text.size() - 2);
  for (QStringView piece : SplitOutsideGroups(inner, QLatin1Char(','))) {
    const QList<QStringView> parts = SplitOutsideGroups(piece, QLatin1Char('='));
    if (parts.size() == 2) {
      options_.append({parts[0].toString(), parts[1].toString()});
      continue;
    }
    if (!unread) continue;
    QString reason;
    if (piece.trimmed().isEmpty())
      reason = QStringLiteral("an empty entry between commas");
    else if (parts.size() < 2)
      reason = QStringLiteral("no \"=\" between a name and a value");
    else
      reason = QStringLiteral("more than one \"=\" outside quotes and parentheses");
    unread->append({piece.data() - text.data(), piece.toString(), reason});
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

bool WorldOptionList::Contains(const QString& key) const {
  for (const WorldOption& option : options_)
    if (option.key == key) return true;
  return false;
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
