// The game server's address; see game_address.h.
#include "game/game_address.h"

#include <QStringList>

namespace quillet {
namespace {

bool ParseIpv4(const QString& host, quint8 out[4]) {
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int value = parts[i].toInt(&ok);
    if (!ok || value < 0 || value > 255 || parts[i].isEmpty() || parts[i].size() > 3) return false;
    out[i] = static_cast<quint8>(value);
  }
  return true;
}

// These are the characters of host names, IPv4 addresses and unbracketed IPv6 addresses; anything
// else, such as a space, "/" or "@", makes ParseGameAddress refuse the host.
bool IsHostCharacter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
         c == QLatin1Char('-') || c == QLatin1Char(':');
}

}  // namespace

QString GameAddress::ToText() const {
  // An IPv6 host is put in brackets so the port's colon stays apart from it: "::1" with port 8212
  // gives "[::1]:8212".
  const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
  return QStringLiteral("%1:%2").arg(shown).arg(port);
}

QString GameAddress::BaseUrl() const { return QStringLiteral("http://%1/v1/api/").arg(ToText()); }

bool ParseGameAddress(const QString& text, int default_port, GameAddress* address, QString* why) {
  const QString trimmed = text.trimmed();
  QString host = trimmed;
  QString port_text;
  // A bracketed host is taken as IPv6: the text inside the brackets is the host, and only ":PORT"
  // may follow, e.g. "[fe80::1]:9000" gives fe80::1 and 9000.
  if (trimmed.startsWith(QLatin1Char('['))) {
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) return *why = QStringLiteral("The address has no closing \"]\"."), false;
    host = trimmed.mid(1, close - 1);
    const QString rest = trimmed.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':')))
        return *why = QStringLiteral("Only \":PORT\" may follow \"]\"."), false;
      port_text = rest.mid(1);
    }
  } else if (trimmed.count(QLatin1Char(':')) == 1) {
    host = trimmed.section(QLatin1Char(':'), 0, 0);
    port_text = trimmed.section(QLatin1Char(':'), 1);
  }
  if (host.isEmpty()) return *why = QStringLiteral("The address has no host."), false;
  for (QChar c : host)
    if (!IsHostCharacter(c))
      return *why = QStringLiteral("\"%1\" is not a host name or address.").arg(host), false;
  int port = default_port;
  // A null port text means no port was written; a port text that is present but empty, as after
  // "[::1]:", fails toInt and is refused.
  if (!port_text.isNull()) {
    bool ok = false;
    port = port_text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
      return *why = QStringLiteral("The port must be a number from 1 to 65535."), false;
  }
  // address is written only on success, so a failed parse leaves the caller's value untouched.
  address->host = host;
  address->port = port;
  return true;
}

AddressReach ReachOf(const QString& host) {
  const QString lower = host.toLower();
  if (lower == QLatin1String("localhost") || lower == QLatin1String("::1"))
    return AddressReach::kLoopback;
  quint8 b[4];
  if (ParseIpv4(lower, b)) {
    if (b[0] == 127) return AddressReach::kLoopback;
    if (b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168) ||
        (b[0] == 169 && b[1] == 254) || (b[0] == 100 && b[1] >= 64 && b[1] <= 127))
      return AddressReach::kPrivateNetwork;
    return AddressReach::kInternet;
  }
  // Here only IPv6 addresses contain a colon; the prefix tests are textual, so "fe80::1" matches
  // "fe8" and counts as private.
  if (lower.contains(QLatin1Char(':'))) {
    if (lower.startsWith(QLatin1String("fc")) || lower.startsWith(QLatin1String("fd")) ||
        lower.startsWith(QLatin1String("fe8")) || lower.startsWith(QLatin1String("fe9")) ||
        lower.startsWith(QLatin1String("fea")) || lower.startsWith(QLatin1String("feb")))
      return AddressReach::kPrivateNetwork;
  }
  return AddressReach::kInternet;
}

}  // namespace quillet
