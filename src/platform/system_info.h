// What the program tells the supplier about the machine: the operating-system string, the
// 12-character device identifier (cached in the key store in its enciphered stored form) and the
// user agent built from them. The identifier is resolved once per process; any thread.
#pragma once

#include "platform/key_store.h"
#include "platform/network_adapters.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace quillet {

// The product's identity row: name, two-letter code and the key that holds the cached identifier.
struct ProductIdentity {
  QString product_line = QStringLiteral("kestrun");
  int type = 3;
  QString product_name = QStringLiteral("Kestrun");
  QString product_code = QStringLiteral("VD");
  QString device_id_key_name = QStringLiteral("Raziroruror");
};
const ProductIdentity& KestrunIdentity();

// The value under the product's key that caches the identifier.
inline constexpr char kDeviceIdValueName[] = "assssr_addr";

class SystemInfo {
 public:
  // The system's name, version numbers joined by "." and the word-size mark, e.g. "linux6.1.0x86"
  // ("x64" for a 32-bit process on a 64-bit system, "x86" otherwise).
  static QByteArray OperatingSystemString();
  // Cached after the first call; uses the product's key store and the configured cipher key.
  static QString DeviceIdentifier();
};

// Formats the operating-system string from its parts.
QByteArray FormatOperatingSystemString(const QString& system_name, const QString& version,
                                       const QString& word_size_mark);

// Everything the identifier's resolution reads, injectable for tests.
struct DeviceIdSources {
  std::function<AdapterListing()> list_adapters;
  std::function<quint32()> tick_count;  // milliseconds, wrapping
};
DeviceIdSources SystemDeviceIdSources();

// The stored identifier when it decodes to a usable one; otherwise the first adapter's hardware
// address (or three tick counts when there is none, with an error record), written back to the
// store in its stored form. A write failure is ignored.
QString ResolveDeviceIdentifier(const KeyStore& store, const QByteArray& cipher_key,
                                const DeviceIdSources& sources);

// "PC/Windows/<os>/10/<product>-PC/<version>/<device id>/<language>", the version being the
// build's (2.13.0).
QByteArray BuildUserAgent(const QByteArray& operating_system, const QString& product_name,
                          const QString& device_id, const QString& language);

}  // namespace quillet
