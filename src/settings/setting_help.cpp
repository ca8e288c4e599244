#include "settings/setting_help.h"

#include "skin/skin_files.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quillet {
namespace {

constexpr char kEnglish[] = "en";
// Longer than any language code in use; a longer text is not a code.
constexpr qsizetype kMaxLanguageCodeLength = 32;

// A language code is letters, digits, "-" and "_" only, so that it can never name a file
// outside the help files (the skin file reader falls back to disk files).
bool IsLanguageCode(const QString& language) {
  if (language.isEmpty() || language.size() > kMaxLanguageCodeLength) return false;
  for (const QChar c : language) {
    const char16_t u = c.unicode();
    const bool letter_or_digit =
        (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    if (!letter_or_digit && u != u'-' && u != u'_') return false;
  }
  return true;
}

// Adds the texts of one help file over those in `texts`. A text is shown on one line, so line
// breaks and runs of white space become single spaces; empty texts and non-text values are
// skipped, leaving what the file below gave.
void MergeHelpFile(const QString& file_name, QHash<QString, QString>* texts) {
  const QByteArray bytes = ReadSkinFile(file_name);
  if (bytes.isEmpty()) return;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (!document.isObject()) {
    qWarning().noquote() << "Setting help file" << file_name
                         << "is not a JSON object:" << error.errorString();
    return;
  }
  const QJsonObject object = document.object();
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    if (!it.value().isString()) continue;
    const QString text = it.value().toString().simplified();
    if (!text.isEmpty()) texts->insert(it.key(), text);
  }
}

}  // namespace

QString SettingHelpFileName(const QString& language) {
  return QStringLiteral("pal_help_%1.json").arg(language);
}

QHash<QString, QString> LoadSettingHelp(const QString& language) {
  const QString english = QString::fromLatin1(kEnglish);
  QHash<QString, QString> texts;
  MergeHelpFile(SettingHelpFileName(english), &texts);
  if (language != english && IsLanguageCode(language))
    MergeHelpFile(SettingHelpFileName(language), &texts);
  return texts;
}

}  // namespace quillet
