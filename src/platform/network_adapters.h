// The machine's network adapters as the device identifier needs them: name, six-byte hardware
// address, first gateway and first IPv4 address. Read on Linux from /sys/class/net,
// /proc/net/route and the interface address list; on Windows from GetAdaptersAddresses, in the
// order it lists them. Any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace quillet {

struct NetworkAdapter {
  QString name;
  QByteArray hardware_address;  // six bytes
  QString first_gateway = QStringLiteral("0.0.0.0");
  QString first_ip_address = QStringLiteral("0.0.0.0");
};

struct AdapterListing {
  QList<NetworkAdapter> adapters;  // in interface-index order (Linux), the system's order (Windows)
  int error_code = 0;  // errno (Linux) or the adapter query's result (Windows); 0 when read
};

// Linux: Ethernet-like adapters (six-byte hardware address, loopback excluded) under
// `sys_class_net`, with gateways from the routing table file `route_table` and addresses from
// `ipv4_by_adapter`.
AdapterListing ReadNetworkAdapters(const QString& sys_class_net, const QString& route_table,
                                   const QHash<QString, QString>& ipv4_by_adapter);
// The running system's adapters.
AdapterListing SystemNetworkAdapters();
// Linux: the first IPv4 address of each interface, from the system's interface address list.
QHash<QString, QString> SystemIpv4Addresses();

// The hardware address of the first adapter with a gateway, else of the first with an address,
// formatted as 12 upper-case hexadecimal digits; empty when there is none.
QString ChooseHardwareAddress(const QList<NetworkAdapter>& adapters);

}  // namespace quillet
