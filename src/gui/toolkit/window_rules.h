// The window base's small rules: the DPI cap, the shadow picture for a DPI, the font character set
// for a language, and the language file with its fallback. Pure; any thread.
#pragma once

#include <QString>

namespace quillet {

inline constexpr double kMaxDpi = 192.0;  // 200 percent

double CapDpi(double dpi);
// "bgshadw.png" at 96 DPI; "bgshadw@150.png" at 144 DPI; SVG names stay as they are.
QString ShadowPictureName(const QString& name, double dpi);
// 178 Arabic, 238 Central European, 128 Shift-JIS, 204 Cyrillic, 1 default.
int FontCharsetFor(const QString& language);
// The skin entry of a language's table: "language/<name>.xml"; empty for a name that is no
// language code (a host's value never reaches the disk as a path).
QString LanguageFileName(const QString& language);
// The language to fall back to when a language's file is missing: "en" for this product (type 3),
// "zh-cn" for the others.
QString FallbackLanguage(int product_type);

}  // namespace quillet
