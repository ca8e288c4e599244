// A text of the shipped language table named by its id, for window tests to compare what the
// window shows against: looked up each time it is used, so it reads the table the window loaded
// (English) rather than a copy of the sentence. The English wording itself is pinned by the
// language table's own tests. UI (test) thread.
#pragma once

#include "skin/language_table.h"

#include <QString>

namespace quillet::test {

struct ShippedText {
  const char* id;
  QString text() const { return LanguageText(QString::fromLatin1(id)); }
  operator QString() const { return text(); }  // NOLINT(google-explicit-constructor)
};

}  // namespace quillet::test
