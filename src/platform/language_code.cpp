/*
 * Checks the length first, then each character against the ASCII set, so letters outside ASCII,
 * such as accented ones, are refused.
 */
#include "platform/language_code.h"

namespace quillet {

bool IsLanguageCode(const QString& text) {
  constexpr qsizetype kMaxLength = 16;
  if (text.isEmpty() || text.size() > kMaxLength) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool ascii_alnum =
        (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    if (!ascii_alnum && u != u'-' && u != u'_') return false;
  }
  return true;
}

}  // namespace quillet
