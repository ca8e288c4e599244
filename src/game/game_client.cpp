// Calls to the game server's REST API; see game_client.h.
#include "game/game_client.h"

#include "base/ostler_thread.h"
#include "net/http_lib.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace quillet {
namespace {

// ParseGamePlayers marks a player whose player id equals this constant as loading, the same as a
// player with no player id.
constexpr char kLoadingPlayerId[] = "00000000000000000000000000000000";

// Basic auth for the fixed user "admin", then the JSON content type; both headers go in one block,
// separated by CRLF, to the HTTP helpers.
std::string HeaderBlock(const QString& password) {
  const QByteArray pair = QByteArrayLiteral("admin:") + password.toUtf8();
  return "Authorization:Basic " + pair.toBase64().toStdString() +
         "\r\nContent-Type:application/json";
}

// Status 0 means no answer and keeps the default kNoAnswer. Only readings parse the body: a POST
// answered with 200 is kOk whatever it returned, while a GET whose body is not a JSON object, such
// as an HTML page, is kNotGameApi.
GameReply Judge(int status, const std::string& body, bool reading) {
  GameReply reply;
  reply.status = status;
  if (status == 0) return reply;
  if (status == 401) return reply.verdict = GameVerdict::kWrongPassword, reply;
  if (status == 404) return reply.verdict = GameVerdict::kNotGameApi, reply;
  if (status != 200) return reply.verdict = GameVerdict::kRefused, reply;
  if (!reading) return reply.verdict = GameVerdict::kOk, reply;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
  if (!document.isObject()) return reply.verdict = GameVerdict::kNotGameApi, reply;
  reply.json = document.object();
  reply.verdict = GameVerdict::kOk;
  return reply;
}

// A missing key, or a value of another type such as the string "60", gives nothing rather than an
// error.
std::optional<double> Number(const QJsonObject& json, const char* key) {
  const QJsonValue value = json.value(QLatin1String(key));
  if (!value.isDouble()) return std::nullopt;
  return value.toDouble();
}

// Converts by truncation: a level sent as 12.9 becomes 12.
template <typename T>
std::optional<T> Whole(const QJsonObject& json, const char* key) {
  const std::optional<double> value = Number(json, key);
  if (!value) return std::nullopt;
  return static_cast<T>(*value);
}

}  // namespace

QString GameVerdictText(const GameReply& reply, const GameAddress& address) {
  const QString where = address.ToText();
  switch (reply.verdict) {
    case GameVerdict::kOk:
      return QStringLiteral("The game server at %1 answered.").arg(where);
    case GameVerdict::kNoAnswer:
      return QStringLiteral(
                 "No answer from %1: is the game server running with RESTAPIEnabled=True, and "
                 "can its REST port be reached from here?")
          .arg(where);
    case GameVerdict::kWrongPassword:
      return QStringLiteral(
                 "The game server at %1 refused the password (401): it must be the "
                 "server's AdminPassword.")
          .arg(where);
    case GameVerdict::kNotGameApi:
      return QStringLiteral("What answers at %1 is not the game's REST API.").arg(where);
    case GameVerdict::kRefused:
      return QStringLiteral("The game server at %1 answered with status %2.")
          .arg(where)
          .arg(reply.status);
  }
  return {};
}

GameReply GameClient::Get(const QString& name) const {
  std::string body;
  const int status =
      libcurlGet((address_.BaseUrl() + name).toStdString(), HeaderBlock(password_), body);
  return Judge(status, body, true);
}

GameReply GameClient::Post(const QString& name, const QJsonObject& body) const {
  std::string reply;
  // An empty body is sent as an empty payload, not as "{}", so calls made without a body, such as
  // "save", send nothing.
  const std::string payload =
      body.isEmpty() ? std::string()
                     : QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  const int status = libcurlPost((address_.BaseUrl() + name).toStdString(), HeaderBlock(password_),
                                 payload, reply);
  // A POST's answer body is never parsed, so reply.json stays empty for every post.
  return Judge(status, reply, false);
}

GameInfo ParseGameInfo(const QJsonObject& json) {
  return {json.value(QStringLiteral("version")).toString(),
          json.value(QStringLiteral("servername")).toString()};
}

GameMetrics ParseGameMetrics(const QJsonObject& json) {
  GameMetrics metrics;
  metrics.fps = Number(json, "serverfps");
  metrics.players = Whole<int>(json, "currentplayernum");
  metrics.max_players = Whole<int>(json, "maxplayernum");
  metrics.uptime_seconds = Whole<qint64>(json, "uptime");
  metrics.days = Whole<int>(json, "days");
  return metrics;
}

// Only the prefix of the user id is looked at: "steam_123" is Steam, and an empty id is "unknown".
QString PlatformOfUserId(const QString& user_id) {
  if (user_id.startsWith(QLatin1String("steam_"))) return QStringLiteral("Steam");
  if (user_id.startsWith(QLatin1String("ps5_"))) return QStringLiteral("PlayStation 5");
  if (user_id.startsWith(QLatin1String("gdk_"))) return QStringLiteral("Xbox");
  return QStringLiteral("unknown");
}

// A missing or non-array "players" value gives an empty list. An element that is not an object
// gives a player with an empty name and id, platform "unknown", marked as loading because its
// player id is empty.
QList<GamePlayer> ParseGamePlayers(const QJsonObject& json) {
  QList<GamePlayer> players;
  for (const QJsonValue& value : json.value(QStringLiteral("players")).toArray()) {
    const QJsonObject object = value.toObject();
    GamePlayer player;
    player.name = object.value(QStringLiteral("name")).toString();
    player.user_id = object.value(QStringLiteral("userId")).toString();
    player.platform = PlatformOfUserId(player.user_id);
    player.level = Whole<int>(object, "level");
    player.ping = Number(object, "ping");
    const QString player_id = object.value(QStringLiteral("playerId")).toString();
    player.loading = player_id.isEmpty() || player_id == QLatin1String(kLoadingPlayerId);
    players.append(player);
  }
  return players;
}

void RunGameCall(QObject* owner, std::function<GameReply()> work,
                 std::function<void(const GameReply&)> done) {
  // The reply lives in a shared pointer held by both closures: the pool task writes it, and the
  // reply task reads it afterwards.
  auto reply = std::make_shared<GameReply>();
  // BindWeak ties done to owner, so a reply that arrives after owner is destroyed is dropped.
  OstlerThread::PostPoolTaskAndReply(
      QUILLET_FROM_HERE, [reply, work = std::move(work)] { *reply = work(); },
      BindWeak(owner, [reply, done = std::move(done)] { done(*reply); }));
}

}  // namespace quillet
