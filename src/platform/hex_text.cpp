/*
 * Accepts only even-length text made entirely of the digits 0-9, a-f and A-F; empty text passes.
 */
#include "platform/hex_text.h"

namespace quillet {

bool IsHexText(const QByteArray& text) {
  if (text.size() % 2 != 0) return false;
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return false;
  }
  return true;
}

}  // namespace quillet
