// The game server's address as the owner gives it ("HOST[:PORT]") and how far away it is:
// loopback, a private network, or the internet, where the REST API's password would cross in
// clear (the game's API is plain HTTP). Pure functions; any thread.
#pragma once

#include <QString>

namespace quillet {

inline constexpr int kDefaultRestApiPort = 8212;

struct GameAddress {
  QString host;  // a name, an IPv4 address, or an IPv6 address without brackets
  int port = kDefaultRestApiPort;
  // "host:port", IPv6 in brackets.
  QString ToText() const;
  // "http://host:port/v1/api/".
  QString BaseUrl() const;
};

enum class AddressReach { kLoopback, kPrivateNetwork, kInternet };

// Reads "HOST", "HOST:PORT", "[V6]" or "[V6]:PORT"; `default_port` when none is given. False
// with `why` for an empty host, a port outside 1-65535, or characters no host name has.
bool ParseGameAddress(const QString& text, int default_port, GameAddress* address, QString* why);
// Loopback (127/8, ::1, "localhost"), a private network (10/8, 172.16/12, 192.168/16,
// 169.254/16, 100.64/10, fc00::/7, fe80::/10), else the internet: a host name other than
// "localhost" counts as the internet, since where it leads is not known.
AddressReach ReachOf(const QString& host);

}  // namespace quillet
