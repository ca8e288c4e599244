/*
 * Encodes a device identifier to its stored form and back. EncodeStoredDeviceId builds a
 * hexadecimal text of length field, identifier digits and "F" padding, turns it into bytes and
 * enciphers them with Transform. DecodeStoredDeviceId deciphers, rebuilds that text and checks
 * each part before decoding the identifier as UTF-8. Transform returns empty on any cipher error,
 * which both callers treat as failure.
 */
#include "platform/device_id_codec.h"

#include "platform/hex_text.h"

#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <QStringDecoder>

#include <string>

namespace quillet {
namespace {

constexpr int kKeyBytes = 16;    // two DES keys
constexpr int kBlockChars = 16;  // one 8-byte block as hexadecimal

// ECB over whole blocks; `data` is a multiple of 8 bytes.
QByteArray Transform(const QByteArray& data, const QByteArray& key, bool encrypt) {
  const auto* key_bytes = reinterpret_cast<const CryptoPP::byte*>(key.constData());
  const auto* in = reinterpret_cast<const CryptoPP::byte*>(data.constData());
  std::string out;
  try {
    if (encrypt) {
      // DES_EDE2 takes the 16-byte key as two DES keys; callers check the size first, since 16
      // bytes are read from it.
      CryptoPP::ECB_Mode<CryptoPP::DES_EDE2>::Encryption cipher(key_bytes, kKeyBytes);
      CryptoPP::StringSource source(
          in, static_cast<size_t>(data.size()), true,
          new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(out),
                                                   CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
    } else {
      CryptoPP::ECB_Mode<CryptoPP::DES_EDE2>::Decryption cipher(key_bytes, kKeyBytes);
      CryptoPP::StringSource source(
          in, static_cast<size_t>(data.size()), true,
          new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(out),
                                                   CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
    }
  } catch (const CryptoPP::Exception&) {
    return {};
  }
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace

QByteArray DecodeDeviceIdKey(const QString& hex_digits) {
  if (hex_digits.size() != 2 * kKeyBytes || !IsHexText(hex_digits.toLatin1())) return {};
  return QByteArray::fromHex(hex_digits.toLatin1());
}

QString EncodeStoredDeviceId(const QString& identifier, const QByteArray& key) {
  if (key.size() != kKeyBytes) return {};
  const QByteArray digits = identifier.toUtf8().toHex().toUpper();
  // The length field has three hexadecimal digits.
  if (digits.size() > 0xfff) return {};
  // Example: a 12-character ASCII identifier gives 24 digits, length field "018", 27 characters in
  // all.
  QByteArray plain_text = QByteArray::number(digits.size(), 16).rightJustified(3, '0') + digits;
  // Continuing: 16 - 27 % 16 = 5 "F"s make 32 characters, two 8-byte blocks; a text already a
  // multiple of 16 still gets 16, so at least one "F" always ends it.
  const qsizetype padding = kBlockChars - plain_text.size() % kBlockChars;  // 1 to 16
  plain_text.append(padding, 'F');
  const QByteArray cipher = Transform(QByteArray::fromHex(plain_text), key, true);
  if (cipher.isEmpty()) return {};
  return QString::fromLatin1(cipher.toHex().toUpper());
}

bool DecodeStoredDeviceId(const QString& stored, const QByteArray& key, QString* identifier) {
  if (key.size() != kKeyBytes || stored.isEmpty() || stored.size() % kBlockChars != 0 ||
      !IsHexText(stored.toLatin1()))
    return false;
  const QByteArray plain = Transform(QByteArray::fromHex(stored.toLatin1()), key, false);
  // An empty result from Transform fails here too.
  if (plain.size() * 2 != stored.size()) return false;
  const QByteArray plain_text = plain.toHex().toUpper();
  bool number_ok = false;
  const int digit_count = plain_text.left(3).toInt(&number_ok, 16);
  // An odd digit count cannot be whole bytes.
  if (!number_ok || digit_count % 2 != 0) return false;
  const qsizetype padding = plain_text.size() - 3 - digit_count;
  // Also rejects a length field larger than the text, which gives a negative padding.
  if (padding < 1 || padding > kBlockChars) return false;
  for (qsizetype i = 3 + digit_count; i < plain_text.size(); ++i)
    if (plain_text[i] != 'F') return false;
  const QByteArray bytes = QByteArray::fromHex(plain_text.mid(3, digit_count));
  // Stateless with hasError checked, so invalid UTF-8 fails instead of yielding replacement
  // characters.
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(bytes);
  if (decoder.hasError()) return false;
  *identifier = text;
  return true;
}

bool IsValidDeviceId(const QString& identifier) {
  if (identifier.size() != 12) return false;
  for (QChar c : identifier) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))) return false;
  }
  return true;
}

}  // namespace quillet
