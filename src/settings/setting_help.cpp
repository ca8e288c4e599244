#include "settings/setting_help.h"

#include "platform/language_code.h"
#include "skin/skin_files.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quillet {
namespace {

constexpr char kEnglish[] = "en";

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
