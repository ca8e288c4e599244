/*
 * Decrypts and encrypts the host record: the hex text is checked, hex-decoded, AES-ECB-decrypted
 * with its PKCS padding removed, and cut at the first NUL; encryption runs the same chain the
 * other way and emits lower-case hex. Both refuse any key whose size is not Crypto++'s AES default
 * key length.
 */
#include "platform/host_link/host_record_cipher.h"

#include "platform/hex_text.h"

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/modes.h>

#include <string>

namespace quillet {

namespace {
constexpr int kKeyBytes = CryptoPP::AES::DEFAULT_KEYLENGTH;

const CryptoPP::byte* Bytes(const QByteArray& data) {
  return reinterpret_cast<const CryptoPP::byte*>(data.constData());
}
}  // namespace

bool DecryptHostRecord(const QByteArray& hex_text, const QByteArray& key, QByteArray* plain,
                       QString* error) {
  if (key.size() != kKeyBytes) {
    *error = QStringLiteral("the record key is not %1 bytes").arg(kKeyBytes);
    return false;
  }
  if (!IsHexText(hex_text)) {
    *error = QStringLiteral("the record is not hexadecimal text");
    return false;
  }
  try {
    CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption decryption(Bytes(key), kKeyBytes);
    std::string out;
    // The source pumps all input at once (true), and each filter owns the one passed to it, so the
    // inner objects are freed with the source. A wrong block count or bad padding throws a
    // CryptoPP::Exception, caught below.
    CryptoPP::StringSource source(Bytes(hex_text), static_cast<size_t>(hex_text.size()), true,
                                  new CryptoPP::HexDecoder(new CryptoPP::StreamTransformationFilter(
                                      decryption, new CryptoPP::StringSink(out),
                                      CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING)));
    QByteArray result(out.data(), static_cast<qsizetype>(out.size()));
    // Trailing NULs inside the padding-free text are dropped, so "{...}\0\0" becomes "{...}".
    const qsizetype nul = result.indexOf('\0');
    if (nul >= 0) result.truncate(nul);
    *plain = result;
    return true;
  } catch (const CryptoPP::Exception& e) {
    *error = QString::fromStdString(e.what());
  } catch (...) {
    *error = QStringLiteral("AESECBDecryptString Failed with unknown exception.");
  }
  return false;
}

QByteArray EncryptHostRecord(const QByteArray& plain, const QByteArray& key) {
  // A wrong key size gives an empty result rather than a throw.
  if (key.size() != kKeyBytes) return {};
  CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption encryption(Bytes(key), kKeyBytes);
  std::string out;
  // With false, HexEncoder writes lower-case digits; 20 plain bytes pad to 32 bytes, which is 64
  // hex characters, and 16 bytes gain a whole pad block.
  CryptoPP::StringSource source(
      Bytes(plain), static_cast<size_t>(plain.size()), true,
      new CryptoPP::StreamTransformationFilter(
          encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), false),
          CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace quillet
