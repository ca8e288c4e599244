// Whether a text is a language code: the host's "lan" value and the help-file language both name a
// skin file, so they must never be able to name a path. Pure; any thread.
#pragma once

#include <QString>

namespace quillet {

// 1 to 16 ASCII letters, digits, "-" and "_".
bool IsLanguageCode(const QString& text);

}  // namespace quillet
