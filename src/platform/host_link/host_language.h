// Turns the host's UI language code ("en-us", "zh-cn", ...) into the name of the tool's language
// table ("en", "zh_cn", ...). Pure function; any thread.
#pragma once

#include <QString>

namespace quillet {

// Codes of the host's table map to their names (exact, case-sensitive match); any other language
// code is used unchanged. An empty code, or one that is no language code, gives "en".
QString HostLanguageName(const QString& host_code);

}  // namespace quillet
