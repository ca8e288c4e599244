// The stored form of the device identifier: the identifier's bytes as hexadecimal behind a
// three-digit length and padded with "F" to whole 8-byte blocks, enciphered with two-key Triple DES
// in ECB mode and written as upper-case hexadecimal. Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

// The 16-byte key from its 32 hexadecimal digits; empty when the text is not exactly that.
QByteArray DecodeDeviceIdKey(const QString& hex_digits);

// An empty result when the key is not 16 bytes long.
QString EncodeStoredDeviceId(const QString& identifier, const QByteArray& key);
// False when `stored` is not a stored form made with `key` (wrong length, not hexadecimal,
// a length field that does not fit, padding that is not "F", text that is not UTF-8).
bool DecodeStoredDeviceId(const QString& stored, const QByteArray& key, QString* identifier);

// A usable identifier: exactly 12 characters, each an ASCII letter or digit.
bool IsValidDeviceId(const QString& identifier);

}  // namespace quillet
