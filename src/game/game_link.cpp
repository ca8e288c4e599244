// The stored game link and its password; see game_link.h.
#include "game/game_link.h"

#include "platform/owner_only_file.h"
#include "platform/paths.h"
#include "settings/world_option_list.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillet {
namespace {

// Gives an empty value when the file cannot be loaded. A value wrapped in double quotes loses
// them, so "\"abc\"" becomes abc; a lone quote character is kept as it is.
QString LocalValue(const QString& local_settings_file, const QString& key) {
  WorldOptionList list;
  if (!list.LoadFromFile(local_settings_file)) return {};
  QString value = list.FindValue(key).trimmed();
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    value = value.mid(1, value.size() - 2);
  return value;
}

}  // namespace

QString GameLinkPath(const QString& state_folder) {
  return QDir(state_folder.isEmpty() ? StateDirectory() : state_folder)
      .filePath(QStringLiteral("game-link.json"));
}

std::optional<GameAddress> LoadGameLink(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads at most 4096 bytes; a file that is not a JSON object gives an empty object, so the host
  // is empty and the check below refuses it.
  const QJsonObject json = QJsonDocument::fromJson(file.read(4096)).object();
  GameAddress address;
  address.host = json.value(QStringLiteral("host")).toString();
  address.port = json.value(QStringLiteral("port")).toInt();
  QString why;
  GameAddress checked;
  // The stored values go back through the same parser as typed input, so a missing or zero port
  // (toInt gives 0) or a bad host yields nothing rather than a link.
  if (!ParseGameAddress(address.ToText(), kDefaultRestApiPort, &checked, &why)) return std::nullopt;
  return checked;
}

bool SaveGameLink(const QString& path, const GameAddress& address, QString* error) {
  const QJsonObject json{{QStringLiteral("host"), address.host},
                         {QStringLiteral("port"), address.port}};
  return WriteFileAtomically(path, QJsonDocument(json).toJson(), FileModeRule::kOwnerOnly, error);
}

bool RemoveGameLink(const QString& path, bool* existed) {
  *existed = QFile::exists(path);
  return !*existed || QFile::remove(path);
}

QString LocalAdminPassword(const QString& local_settings_file) {
  return LocalValue(local_settings_file, QStringLiteral("AdminPassword"));
}

int LocalRestApiPort(const QString& local_settings_file) {
  bool ok = false;
  const int port = LocalValue(local_settings_file, QStringLiteral("RESTAPIPort")).toInt(&ok);
  // A missing, non-numeric or out-of-range port falls back to kDefaultRestApiPort.
  return ok && port >= 1 && port <= 65535 ? port : kDefaultRestApiPort;
}

}  // namespace quillet
