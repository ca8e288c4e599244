// Linux: the adapters from /sys/class/net, their gateways from /proc/net/route and their
// addresses from getifaddrs.
#include "platform/network_adapters.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace quillet {
namespace {

constexpr int kArpEther = 1;                 // ARPHRD_ETHER
constexpr unsigned kRouteGatewayFlag = 0x2;  // RTF_GATEWAY

// Reads at most 256 bytes, trimmed; an unreadable file gives an empty text, which the callers'
// number parsing then rejects.
QString ReadSmallFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.read(256)).trimmed();
}

// Expects exactly six colon-separated two-digit hex parts: "aa:bb:cc:dd:ee:ff" gives six bytes,
// while a missing part or "a" in place of "0a" gives an empty array.
QByteArray ParseHardwareAddress(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 6) return {};
  QByteArray bytes;
  for (const QString& part : parts) {
    bool ok = false;
    const uint value = part.toUInt(&ok, 16);
    if (!ok || part.size() != 2 || value > 0xff) return {};
    bytes.append(static_cast<char>(value));
  }
  return bytes;
}

// Gateway field of /proc/net/route: the address's bytes in network order, printed as one
// little-endian hexadecimal word.
QString GatewayText(const QString& hex) {
  bool ok = false;
  const uint value = hex.toUInt(&ok, 16);
  if (!ok) return QStringLiteral("0.0.0.0");
  return QStringLiteral("%1.%2.%3.%4")
      .arg(value & 0xff)
      .arg((value >> 8) & 0xff)
      .arg((value >> 16) & 0xff)
      .arg((value >> 24) & 0xff);
}

QHash<QString, QString> FirstGateways(const QString& route_table) {
  QHash<QString, QString> gateways;
  QFile file(route_table);
  if (!file.open(QIODevice::ReadOnly)) return gateways;
  QTextStream in(&file);
  in.readLine();  // column titles
  while (!in.atEnd()) {
    // Fields are tab-separated with empty ones dropped; field 0 is the interface, 2 the gateway
    // and 3 the flags, both in hex.
    const QStringList fields = in.readLine().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (fields.size() < 4) continue;
    bool ok = false;
    const uint flags = fields[3].trimmed().toUInt(&ok, 16);
    if (!ok || !(flags & kRouteGatewayFlag)) continue;
    const QString name = fields[0].trimmed();
    const QString gateway = GatewayText(fields[2].trimmed());
    // Only the first route with a nonzero gateway is kept for each interface; later routes for it
    // are ignored.
    if (!gateways.contains(name) && gateway != QLatin1String("0.0.0.0"))
      gateways.insert(name, gateway);
  }
  return gateways;
}

}  // namespace

AdapterListing ReadNetworkAdapters(const QString& sys_class_net, const QString& route_table,
                                   const QHash<QString, QString>& ipv4_by_adapter) {
  AdapterListing listing;
  QDir dir(sys_class_net);
  if (!dir.exists()) {
    // A missing folder is reported as ENOENT with no adapters; a missing route file only leaves
    // every gateway at its default.
    listing.error_code = ENOENT;
    return listing;
  }
  const QHash<QString, QString> gateways = FirstGateways(route_table);
  QList<std::pair<int, NetworkAdapter>> indexed;
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    const QString base = dir.filePath(name) + QLatin1Char('/');
    // Only interfaces whose type file reads 1 go on, which leaves out loopback and other
    // non-Ethernet types.
    if (ReadSmallFile(base + QStringLiteral("type")).toInt() != kArpEther) continue;
    NetworkAdapter adapter;
    adapter.name = name;
    adapter.hardware_address =
        ParseHardwareAddress(ReadSmallFile(base + QStringLiteral("address")));
    // An address that is not six bytes, or is all zero, rules the adapter out.
    if (adapter.hardware_address.size() != 6 || adapter.hardware_address == QByteArray(6, '\0'))
      continue;
    adapter.first_gateway = gateways.value(name, adapter.first_gateway);
    adapter.first_ip_address = ipv4_by_adapter.value(name, adapter.first_ip_address);
    bool index_ok = false;
    int index = ReadSmallFile(base + QStringLiteral("ifindex")).toInt(&index_ok);
    // An unreadable index sorts the adapter after all others; the stable sort keeps the folder
    // listing's order among equal indices.
    if (!index_ok) index = 1 << 30;
    indexed.append({index, adapter});
  }
  std::stable_sort(indexed.begin(), indexed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : indexed) listing.adapters.append(std::move(entry.second));
  return listing;
}

QHash<QString, QString> SystemIpv4Addresses() {
  QHash<QString, QString> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const QString name = QString::fromLocal8Bit(entry->ifa_name);
    // Only the first IPv4 address listed for each interface is kept; entries with no address or of
    // another family are skipped.
    if (addresses.contains(name)) continue;
    sockaddr_in address{};
    // Copied into a sockaddr_in rather than read through a cast pointer.
    std::memcpy(&address, entry->ifa_addr, sizeof address);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
      addresses.insert(name, QString::fromLatin1(text));
  }
  freeifaddrs(list);
  return addresses;
}

AdapterListing SystemNetworkAdapters() {
  return ReadNetworkAdapters(QStringLiteral("/sys/class/net"), QStringLiteral("/proc/net/route"),
                             SystemIpv4Addresses());
}

}  // namespace quillet
