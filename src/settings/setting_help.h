// One-line help texts for the catalogue's settings, kept in the skin beside the catalogue as
// "pal_help_<language>.json" (an object from setting key to text), so that a language can add its
// own. A language without its own file, or a key its file lacks, falls back to English. Any thread.
#pragma once

#include <QHash>
#include <QString>

namespace quillet {

// "pal_help_en.json" for "en".
QString SettingHelpFileName(const QString& language);

// Key -> help text for `language` with the English texts under it; empty when neither file reads.
QHash<QString, QString> LoadSettingHelp(const QString& language);

}  // namespace quillet
