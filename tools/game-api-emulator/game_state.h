// What the stand-in game server knows: its info, metrics and settings, the admin password, the
// players online (joining ones still loading), whether it stopped, and the build it plays (a
// "lean" build leaves some fields out, as older game builds do). Guarded by a mutex; used from
// every httplib worker thread.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <mutex>

namespace game_emulator {

class GameState {
 public:
  GameState();

  // The password the Basic auth must carry (user "admin").
  bool PasswordMatches(const QString& password) const;

  QJsonObject Info() const;
  QJsonObject Players() const;
  QJsonObject Metrics() const;
  QJsonObject Settings() const;

  // Effects of the POST endpoints.
  void Announce(const QString& message);
  void Save();
  void Shutdown(int wait_seconds, const QString& message);
  void Stop();
  // Removes the player with `user_id` (kick and ban); false when nobody has it.
  bool Remove(const QString& user_id);

  // Control changes: "admin_password", "version", "servername", "description", "worldguid",
  // "maxplayernum", "serverfps", "uptime", "days", "build" ("full" or "lean"), "players" (the
  // whole list: {name, userId, level, ping, loading, ...}), "join" (one player, still loading
  // unless "loading" is false), "loaded" (a userId that finished loading), "leave" (a userId).
  // False with `error` when a value is wrong; nothing is changed then.
  bool Apply(const QJsonObject& changes, QString* error);
  // Everything, for the control API: the fields above plus "announcements", "saves",
  // "shutdowns", "stopped".
  QJsonObject ToJson() const;
  void Reset();

 private:
  QJsonObject PlayerOut(const QJsonObject& player) const;

  mutable std::mutex mutex_;
  QJsonObject values_;
  QJsonArray players_;
  QJsonArray announcements_;
  int saves_ = 0;
  int shutdowns_ = 0;
  bool stopped_ = false;
};

}  // namespace game_emulator
