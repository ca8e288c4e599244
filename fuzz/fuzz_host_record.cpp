// The host record as the host link reads it: hexadecimal text, AES-128-ECB with PKCS#7 padding,
// then the JSON text of USERINFO and its language code. Each input is tried twice: as the record
// text itself, and as a plain text that the host's side encrypts first, which must decrypt to
// itself (up to its first NUL) before it is read as JSON.
#include "base/app_config.h"
#include "fuzz_support.h"
#include "platform/host_link/host_language.h"
#include "platform/host_link/host_record.h"
#include "platform/host_link/host_record_cipher.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

void ReadRecord(const QByteArray& json) {
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject()) return;
  quillet::USERINFO record;
  QString error;
  record.ReadObject(document.object(), &error);
  quillet::fuzz::Require(!quillet::HostLanguageName(record.lan).isEmpty(),
                         "every record gives a language name");
  static_cast<void>(quillet::MaskSecret(record.logintoken));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  static const QByteArray key = quillet::AppConfig().host_record_key.toLatin1();
  const QByteArray bytes = quillet::fuzz::Bytes(data, size);

  QByteArray plain;
  QString error;
  if (quillet::DecryptHostRecord(bytes, key, &plain, &error)) {
    ReadRecord(plain);
  } else {
    Require(!error.isEmpty() && plain.isEmpty(), "a refused record names its reason");
  }

  const QByteArray wire = quillet::EncryptHostRecord(bytes, key);
  QByteArray decrypted;
  Require(quillet::DecryptHostRecord(wire, key, &decrypted, &error), "the host's record decrypts");
  const qsizetype nul = bytes.indexOf('\0');
  Require(decrypted == (nul >= 0 ? bytes.left(nul) : bytes), "the record decrypts to its text");
  ReadRecord(decrypted);
  return 0;
}
