// The host record's wire form: the lower-case hexadecimal text of the AES-128-ECB encryption, with
// PKCS#7 padding, of the record's UTF-8 JSON text. The key is the 16 ASCII bytes of a 16-character
// string shared with the host. Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

// Decrypts `hex_text`. Fails (false, `error` says why, `plain` untouched) when the key is not 16
// bytes, the text is not hexadecimal, its bytes are not a whole number of 16-byte blocks, or the
// padding is wrong. The plain text is cut at its first NUL.
bool DecryptHostRecord(const QByteArray& hex_text, const QByteArray& key, QByteArray* plain,
                       QString* error);

// The host's side: encrypts `plain` into the wire form. Empty when the key is not 16 bytes.
QByteArray EncryptHostRecord(const QByteArray& plain, const QByteArray& key);

}  // namespace quillet
