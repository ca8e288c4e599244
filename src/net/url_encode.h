// Percent-encoding of a UTF-8 byte string for form and query values. Pure; any thread.
#pragma once

#include <string>

namespace quillet {

// ASCII letters, digits and "-_.!~*'()" are kept; every other byte becomes "%" and two upper-case
// hexadecimal digits. Encoding stops at the first zero byte.
std::string UrlEncode(const std::string& text);

}  // namespace quillet
