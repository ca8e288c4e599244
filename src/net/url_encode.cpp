/*
 * Percent-encodes a byte string one byte at a time: ASCII letters, digits and the marks in kKept
 * are copied, and any other byte becomes "%" plus two upper-case hex digits, so byte 0xE9 gives
 * "%E9".
 */
#include "net/url_encode.h"

#include <cstring>

namespace quillet {

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr char kKept[] = "-_.!~*'()";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // This must come before the strchr test, because strchr finds a zero byte at kKept's own
    // terminator and would copy it.
    if (byte == 0) break;
    const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9');
    if (alnum || std::strchr(kKept, byte) != nullptr) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

}  // namespace quillet
