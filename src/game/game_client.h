// Calls to the game server's REST API (http://HOST:PORT/v1/api/<name>, HTTP Basic auth as user
// "admin" with the AdminPassword) and what their answers mean. Readings are read leniently: a
// field that is missing or of another type is unknown, never an error, since game builds differ.
// The calls block and run on the blocking pool (RunGameCall answers on the calling thread); every
// call has the HTTP library's connect and answer time-outs. The password goes only into the
// Authorization header, which the library masks in its log.
#pragma once

#include "game/game_address.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quillet {

enum class GameVerdict {
  kOk,
  kNoAnswer,       // no connection or no answer in time
  kWrongPassword,  // 401
  kNotGameApi,     // 404, or a reading whose answer is not a JSON object
  kRefused,        // any other status
};

struct GameReply {
  GameVerdict verdict = GameVerdict::kNoAnswer;
  int status = 0;
  QJsonObject json;  // a reading's answer
  bool ok() const { return verdict == GameVerdict::kOk; }
};

// One sentence saying why the game's API could not be used at `address`.
QString GameVerdictText(const GameReply& reply, const GameAddress& address);

class GameClient {
 public:
  GameClient(GameAddress address, QString password)
      : address_(std::move(address)), password_(std::move(password)) {}
  const GameAddress& address() const { return address_; }

  // Blocking; any thread.
  GameReply Get(const QString& name) const;
  GameReply Post(const QString& name, const QJsonObject& body = {}) const;

 private:
  GameAddress address_;
  QString password_;
};

struct GameInfo {
  QString version;  // empty: unknown
  QString server_name;
};

struct GameMetrics {
  std::optional<double> fps;
  std::optional<int> players;
  std::optional<int> max_players;
  std::optional<qint64> uptime_seconds;
  std::optional<int> days;
};

struct GamePlayer {
  QString name;
  QString user_id;
  QString platform;  // from the user id's prefix; "unknown" without a known one
  std::optional<int> level;
  std::optional<double> ping;
  bool loading = false;  // still joining: the game gives no player id yet
};

GameInfo ParseGameInfo(const QJsonObject& json);
GameMetrics ParseGameMetrics(const QJsonObject& json);
QList<GamePlayer> ParseGamePlayers(const QJsonObject& json);
// "Steam", "PlayStation 5", "Xbox" (the GDK prefix), else "unknown".
QString PlatformOfUserId(const QString& user_id);

// Runs `work` on the blocking pool and `done` with its reply on the calling thread, unless
// `owner` is gone by then.
void RunGameCall(QObject* owner, std::function<GameReply()> work,
                 std::function<void(const GameReply&)> done);

}  // namespace quillet
