/*
 * Resolves the device identifier once per process and builds the operating-system string and the
 * user agent. DeviceIdentifier holds a mutex, decodes the configured cipher key and calls
 * ResolveDeviceIdentifier. That call prefers the stored value; otherwise it derives one from the
 * adapters or the tick counts and writes it back.
 */
#include "platform/system_info.h"

#include "base/app_config.h"
#include "base/product_info.h"
#include "platform/device_id_codec.h"

#include <QDebug>
#include <QMutex>

namespace quillet {

const ProductIdentity& KestrunIdentity() {
  static const ProductIdentity identity;
  return identity;
}

// Joins the parts with no separators: "linux", "6.1.0" and "x86" give "linux6.1.0x86", in the
// local 8-bit encoding.
QByteArray FormatOperatingSystemString(const QString& system_name, const QString& version,
                                       const QString& word_size_mark) {
  return (system_name + version + word_size_mark).toLocal8Bit();
}

QString ResolveDeviceIdentifier(const KeyStore& store, const QByteArray& cipher_key,
                                const DeviceIdSources& sources) {
  QString stored;
  QString identifier;
  // A stored value is used only when it exists, decodes after its whitespace is trimmed and passes
  // validation; any failure falls through to deriving a new one.
  if (store.ReadValue(QLatin1String(kDeviceIdValueName), &stored) &&
      DecodeStoredDeviceId(stored.trimmed(), cipher_key, &identifier) &&
      IsValidDeviceId(identifier))
    return identifier;

  const AdapterListing listing = sources.list_adapters();
  identifier = ChooseHardwareAddress(listing.adapters);
  if (identifier.isEmpty()) {
    const quint32 a = sources.tick_count();
    const quint32 b = sources.tick_count();
    const quint32 c = sources.tick_count();
    // Each tick is padded to at least four hex digits and the joined text is cut to 12: ticks
    // 0x12, 0x13 and 0x14 give "001200130014".
    identifier = QString::asprintf("%04X%04X%04X", a, b, c).left(12);
    qCritical().noquote() << "Get Mac address failed, error code is " +
                                 QString::number(listing.error_code) +
                                 ", use a fake mac address: " + identifier;
  }
  const QString encoded = EncodeStoredDeviceId(identifier, cipher_key);
  if (!encoded.isEmpty()) store.WriteValue(QLatin1String(kDeviceIdValueName), encoded);
  return identifier;
}

QString SystemInfo::DeviceIdentifier() {
  static QMutex lock;
  static QString identifier;
  QMutexLocker locker(&lock);
  // An empty identifier is resolved again on the next call, so the cached value is fixed only once
  // it is non-empty.
  if (identifier.isEmpty()) {
    const QByteArray key = DecodeDeviceIdKey(AppConfig::Get().device_id_key);
    identifier = ResolveDeviceIdentifier(KeyStore::ForKey(KestrunIdentity().device_id_key_name),
                                         key, SystemDeviceIdSources());
  }
  return identifier;
}

QByteArray BuildUserAgent(const QByteArray& operating_system, const QString& product_name,
                          const QString& device_id, const QString& language) {
  return "PC/Windows/" + operating_system + "/10/" +
         (product_name + QStringLiteral("-PC")).toUtf8() + '/' + ProductVersion() + '/' +
         device_id.toUtf8() + '/' + language.toUtf8();
}

}  // namespace quillet
