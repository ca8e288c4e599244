/*
 * Small pure functions that map a DPI, a language name or a product type to values the window base
 * uses; none of them keeps state.
 */
#include "gui/toolkit/window_rules.h"

#include "platform/language_code.h"

#include <QtMath>

namespace quillet {

double CapDpi(double dpi) { return dpi > kMaxDpi ? kMaxDpi : dpi; }

QString ShadowPictureName(const QString& name, double dpi) {
  if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return name;
  const int percent = qRound(CapDpi(dpi) * 100.0 / 96.0);
  if (percent == 100) return name;
  QString scaled = name;
  return scaled.replace(QLatin1String("."), QStringLiteral("@%1.").arg(percent));
}

int FontCharsetFor(const QString& language) {
  if (language == QLatin1String("arabic") || language == QLatin1String("ar")) return 178;
  // These are prefix tests, so "fr-ca" matches as well as "fr"; "arabic" and "ar" must match
  // exactly.
  for (const char* prefix : {"fr", "de", "it"})
    if (language.startsWith(QLatin1String(prefix))) return 238;
  if (language.startsWith(QLatin1String("ja"))) return 128;
  if (language.startsWith(QLatin1String("ru"))) return 204;
  return 1;
}

QString LanguageFileName(const QString& language) {
  if (!IsLanguageCode(language)) return QString();
  return QStringLiteral("language/%1.xml").arg(language);
}

QString FallbackLanguage(int product_type) {
  return product_type == 3 ? QStringLiteral("en") : QStringLiteral("zh-cn");
}

}  // namespace quillet
