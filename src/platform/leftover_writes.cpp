// The names of interrupted writes, the same on every system.
#include "platform/leftover_writes.h"

namespace quillet {

bool IsInterruptedWriteName(const QString& file_name, const QStringList& names) {
  for (const QString& name : names) {
    // The length must be the name plus a dot and six characters: for "a.ini" only 12-character
    // names starting "a.ini." go on.
    if (file_name.size() != name.size() + 7 || !file_name.startsWith(name) ||
        file_name[name.size()] != QLatin1Char('.'))
      continue;
    bool suffix = true;
    // Every one of the six trailing characters must be an ASCII letter or digit.
    for (qsizetype i = name.size() + 1; i < file_name.size(); ++i) {
      const char16_t c = file_name[i].unicode();
      suffix = suffix &&
               ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'));
    }
    if (suffix) return true;
  }
  return false;
}

}  // namespace quillet
