// The stand-in game server's state; see game_state.h.
#include "game_state.h"

#include <QCryptographicHash>

namespace game_emulator {
namespace {

// These are the values that Reset restores. Apply can change only keys present here, besides the
// player keys, and each one only to the same JSON type.
QJsonObject StartValues() {
  return QJsonObject{{"admin_password", "emulator-admin"},
                     {"version", "v0.3.11.67890"},
                     {"servername", "Quillet test world"},
                     {"description", "A world for tests"},
                     {"worldguid", "B5E3A6C0D1F24E8A9C7B3D2E1F0A4B6C"},
                     {"maxplayernum", 32},
                     {"serverfps", 59},
                     {"serverframetime", 16.9},
                     {"uptime", 7260},
                     {"days", 12},
                     {"basecampnum", 3},
                     {"build", "full"}};
}

// Every player still loading reports this fixed playerId instead of a hash of its userId.
constexpr char kLoadingPlayerId[] = "00000000000000000000000000000000";

// Any value other than "lean", a missing one included, counts as the full build.
bool IsLean(const QJsonObject& values) { return values.value("build").toString() == "lean"; }

}  // namespace

GameState::GameState() : values_(StartValues()) {}

// The comparison is exact. Apply can change admin_password, which changes the password requests
// must carry.
bool GameState::PasswordMatches(const QString& password) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.value("admin_password").toString() == password;
}

QJsonObject GameState::Info() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonObject info{{"version", values_.value("version")},
                   {"servername", values_.value("servername")},
                   {"worldguid", values_.value("worldguid")}};
  // A lean build leaves out description, and Players and Metrics drop fields in the same way.
  if (!IsLean(values_)) info.insert("description", values_.value("description"));
  return info;
}

// Reads values_ without locking, because callers such as Players already hold mutex_. Locking here
// would deadlock on the non-recursive mutex.
QJsonObject GameState::PlayerOut(const QJsonObject& player) const {
  const QString user_id = player.value("userId").toString();
  const bool loading = player.value("loading").toBool();
  // Otherwise the playerId is the MD5 of the UTF-8 userId as 32 uppercase hex digits, so the same
  // userId always maps to the same playerId.
  const QString player_id =
      loading ? QString::fromLatin1(kLoadingPlayerId)
              : QString::fromLatin1(
                    QCryptographicHash::hash(user_id.toUtf8(), QCryptographicHash::Md5).toHex())
                    .toUpper();
  // Keys a test player omits take these defaults; for example, a player given only a name and
  // userId reports ping 42.5 and level 1.
  QJsonObject out{{"name", player.value("name").toString()},
                  {"playerId", player_id},
                  {"userId", user_id},
                  {"ip", player.value("ip").toString("10.0.0.20")},
                  {"ping", player.value("ping").toDouble(42.5)},
                  {"location_x", player.value("location_x").toDouble(-1200.5)},
                  {"location_y", player.value("location_y").toDouble(350.25)},
                  {"level", player.value("level").toInt(1)}};
  if (!IsLean(values_)) {
    out.insert("accountName",
               player.value("accountName").toString(player.value("name").toString()));
    out.insert("building_count", player.value("building_count").toInt(0));
  }
  return out;
}

QJsonObject GameState::Players() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonArray list;
  for (const auto& player : players_) list.append(PlayerOut(player.toObject()));
  return QJsonObject{{"players", list}};
}

QJsonObject GameState::Metrics() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonObject metrics{{"serverfps", values_.value("serverfps")},
                      {"currentplayernum", players_.size()},
                      {"serverframetime", values_.value("serverframetime")},
                      {"maxplayernum", values_.value("maxplayernum")},
                      {"uptime", values_.value("uptime")}};
  if (!IsLean(values_)) {
    metrics.insert("days", values_.value("days"));
    metrics.insert("basecampnum", values_.value("basecampnum"));
  }
  return metrics;
}

QJsonObject GameState::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the player limit and the server name come from the state; the other values are fixed.
  return QJsonObject{{"Difficulty", "None"},
                     {"DayTimeSpeedRate", 1},
                     {"ServerPlayerMaxNum", values_.value("maxplayernum")},
                     {"ServerName", values_.value("servername")},
                     {"RESTAPIEnabled", true},
                     {"RESTAPIPort", 8212}};
}

void GameState::Announce(const QString& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  announcements_.append(message);
}

void GameState::Save() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++saves_;
}

void GameState::Shutdown(int wait_seconds, const QString& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++shutdowns_;
  // For example, waittime 30 with message "bye" stores "[shutdown in 30 s] bye" among the
  // announcements.
  announcements_.append(QStringLiteral("[shutdown in %1 s] %2").arg(wait_seconds).arg(message));
}

void GameState::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
}

bool GameState::Remove(const QString& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removes only the first player with that userId, and returns false when none matches.
  for (qsizetype i = 0; i < players_.size(); ++i) {
    if (players_[i].toObject().value("userId").toString() == user_id) {
      players_.removeAt(i);
      return true;
    }
  }
  return false;
}

bool GameState::Apply(const QJsonObject& changes, QString* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Changes go to copies that are committed only after every key passes, so a failing key leaves
  // the state unchanged even when earlier keys were valid.
  QJsonObject values = values_;
  QJsonArray players = players_;
  // QJsonObject iterates in sorted key order, so "join" runs before "leave" and "loaded", and all
  // three before "players". One call can therefore join a user and mark it loaded, while a
  // "players" key in the same call replaces the list built so far.
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    const QString key = it.key();
    if (key == "players") {
      if (!it.value().isArray()) return *error = "players must be a list", false;
      // Replaces the whole list; its entries are not checked.
      players = it.value().toArray();
    } else if (key == "join") {
      // A non-object value becomes an empty object and fails the userId check. A duplicate userId
      // is appended as a second player.
      QJsonObject player = it.value().toObject();
      if (player.value("userId").toString().isEmpty()) return *error = "join needs a userId", false;
      // New players start out loading unless they say otherwise, so they report the loading
      // playerId until marked loaded.
      if (!player.contains("loading")) player.insert("loading", true);
      players.append(player);
    } else if (key == "loaded" || key == "leave") {
      const QString user_id = it.value().toString();
      bool found = false;
      // Acts on the first matching player only.
      for (qsizetype i = 0; i < players.size(); ++i) {
        QJsonObject player = players[i].toObject();
        if (player.value("userId").toString() != user_id) continue;
        found = true;
        if (key == "leave") {
          players.removeAt(i);
        } else {
          player.insert("loading", false);
          players[i] = player;
        }
        break;
      }
      if (!found) return *error = "no player with userId " + user_id, false;
    } else if (key == "build") {
      const QString build = it.value().toString();
      if (build != "full" && build != "lean") return *error = "build is full or lean", false;
      values.insert(key, build);
    } else if (values.contains(key) && key != "build") {
      if (values.value(key).type() != it.value().type())
        return *error = key + " has the wrong type", false;
      values.insert(key, it.value());
    } else {
      // Keys not in the state, such as saves or announcements, are refused.
      return *error = "unknown state key " + key, false;
    }
  }
  values_ = values;
  players_ = players;
  return true;
}

QJsonObject GameState::ToJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The reply includes admin_password along with the counters and lists.
  QJsonObject json = values_;
  json.insert("players", players_);
  json.insert("announcements", announcements_);
  json.insert("saves", saves_);
  json.insert("shutdowns", shutdowns_);
  json.insert("stopped", stopped_);
  return json;
}

// Restores StartValues and empties players, announcements and counters, so admin_password also
// returns to its start value.
void GameState::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_ = StartValues();
  players_ = QJsonArray();
  announcements_ = QJsonArray();
  saves_ = 0;
  shutdowns_ = 0;
  stopped_ = false;
}

}  // namespace game_emulator
