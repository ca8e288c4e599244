/*
 * Fills USERINFO from the JSON keys of the same names, and gives the log a masked form of a
 * secret.
 */
#include "platform/host_link/host_record.h"

namespace quillet {

void USERINFO::ReadFields(JsonFieldReader& reader) {
  reader.Field("logintoken", &logintoken);
  reader.Field("uuid", &uuid);
  reader.Field("isvip", &isvip);
  reader.Field("lan", &lan);
  reader.Field("mainhwnd", &mainhwnd);
}

QString MaskSecret(const QString& secret) {
  if (secret.isEmpty()) return QStringLiteral("(empty)");
  // "abc" gives "*** (3 characters)".
  return QStringLiteral("*** (%1 characters)").arg(secret.size());
}

}  // namespace quillet
