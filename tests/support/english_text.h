// The shipped English language table (skin/language/en.xml in the source tree), read with Qt's
// own XML reader, for tests of programs run as processes that print its texts (quillet-cli).
// Any thread; the table is read once.
#pragma once

#include <QString>

namespace quillet::test {

// The English text of `id`; a test failure and an empty text when the table has no such id.
QString EnglishText(const char* id);

}  // namespace quillet::test
