/*
 * Maps a host UI language code to a language table name by exact lookup in a fixed table, falling
 * back to the code itself or, for an invalid code, to "en".
 */
#include "platform/host_link/host_language.h"

#include "platform/language_code.h"

#include <array>
#include <utility>

namespace quillet {

namespace {
// Host code -> language table name. "zh-cn" becomes "zh_cn" with an underscore, unlike the others.
constexpr std::array<std::pair<const char*, const char*>, 20> kHostLanguages{{
    {"zh-cn", "zh_cn"}, {"en-us", "en"}, {"ru-ru", "ru"}, {"de-de", "de"},   {"ko-kr", "ko"},
    {"id-id", "id"},    {"vi-vn", "vi"}, {"tr-tr", "tr"}, {"pt-pt", "pt"},   {"pt-br", "pt-br"},
    {"ja-jp", "ja"},    {"pl-pl", "pl"}, {"fr-fr", "fr"}, {"es-es", "es"},   {"th-th", "th"},
    {"ar-sa", "ar"},    {"it-it", "it"}, {"nl-nl", "nl"}, {"fil-ph", "fil"}, {"zh-tw", "zh-tw"},
}};
}  // namespace

QString HostLanguageName(const QString& host_code) {
  // A code that fails IsLanguageCode, the empty code included, never reaches the table.
  if (!IsLanguageCode(host_code)) return QStringLiteral("en");
  for (const auto& [code, name] : kHostLanguages) {
    if (host_code == QLatin1String(code)) return QString::fromLatin1(name);
  }
  // A valid code missing from the table passes through unchanged: "en-us" gives "en", while
  // "pt-br" and "zh-tw" map to themselves.
  return host_code;
}

}  // namespace quillet
