// The choice among the adapters, the same on every system.
#include "platform/network_adapters.h"

namespace quillet {

QString ChooseHardwareAddress(const QList<NetworkAdapter>& adapters) {
  auto format = [](const NetworkAdapter& adapter) {
    return QString::fromLatin1(adapter.hardware_address.toHex().toUpper());
  };
  for (const NetworkAdapter& adapter : adapters)
    if (adapter.first_gateway != QLatin1String("0.0.0.0")) return format(adapter);
  for (const NetworkAdapter& adapter : adapters)
    if (adapter.first_ip_address != QLatin1String("0.0.0.0")) return format(adapter);
  return {};
}

}  // namespace quillet
