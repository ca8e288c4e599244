// Windows: the adapters from GetAdaptersAddresses (IPv4), each with its first gateway and first
// unicast address, in the order the system lists them.
// winsock2.h must come before windows.h (which windows_support.h includes).
#include <winsock2.h>

#include "platform/network_adapters.h"
#include "platform/windows_support.h"

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <vector>

namespace quillet {
namespace {

QString AddressText(const SOCKET_ADDRESS& address) {
  if (!address.lpSockaddr || address.lpSockaddr->sa_family != AF_INET)
    return QStringLiteral("0.0.0.0");
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address.lpSockaddr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&ipv4->sin_addr);
  return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

}  // namespace

AdapterListing SystemNetworkAdapters() {
  AdapterListing listing;
  constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST |
                           GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // Starts at 16 KiB; on ERROR_BUFFER_OVERFLOW the call has stored the size it needs, so the
  // buffer grows and the call is repeated, at most four times in all.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) {
    // Any other result, including an overflow on the fourth try, is returned as error_code with no
    // adapters.
    listing.error_code = static_cast<int>(result);
    return listing;
  }
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    // Adapters without a six-byte hardware address, and the software loopback, are skipped; the
    // friendly name becomes the adapter's name.
    if (adapter->PhysicalAddressLength != 6 || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
      continue;
    NetworkAdapter entry;
    entry.name = win::FromWide(adapter->FriendlyName);
    entry.hardware_address = QByteArray(reinterpret_cast<const char*>(adapter->PhysicalAddress), 6);
    if (adapter->FirstGatewayAddress)
      entry.first_gateway = AddressText(adapter->FirstGatewayAddress->Address);
    if (adapter->FirstUnicastAddress)
      entry.first_ip_address = AddressText(adapter->FirstUnicastAddress->Address);
    listing.adapters.append(entry);
  }
  return listing;
}

}  // namespace quillet
