// Checks stored or received hexadecimal text before it is decoded: Qt's and Crypto++'s hex
// decoders skip characters that are not digits, so a damaged text would decode to other bytes.
// Any thread.
#pragma once

#include <QByteArray>

namespace quillet {

// True when `text` is an even number of hexadecimal digits (either case) and nothing else.
bool IsHexText(const QByteArray& text);

}  // namespace quillet
