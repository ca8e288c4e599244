// The window's game link: the stored address (the file quillet-cli's "game link" shares), the
// password (the local settings file's AdminPassword, else the one the owner typed, kept in memory
// only) and the last reading of the game server (version, players n/max, fps, uptime, day, who is
// online). Linking checks the address first and keeps it only when the game's API answered; a
// reading that fails keeps the link and says why. Lives on the UI thread; the game calls run on
// the blocking pool and answer here.
#pragma once

#include "game/game_status.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quillet {

class ServerSession;

class GameLinkState : public QObject {
  Q_OBJECT
 public:
  GameLinkState(ServerSession& session, QObject* parent);

  // Reads the stored link again (another program may have changed it).
  void Load();
  bool linked() const { return address_.has_value(); }
  const std::optional<GameAddress>& address() const { return address_; }
  // True when the local settings file holds an AdminPassword.
  bool local_password() const;
  // The REST port of the local settings file, for an address given without one.
  int default_port() const;
  // A client for the link, when there is one and a password.
  std::optional<GameClient> client() const;

  // Checks `address` with the local AdminPassword, else `typed_password`; keeps the address when
  // the game's API answered. `done` gets an empty text, or why nothing was linked.
  void Link(const GameAddress& address, const QString& typed_password,
            std::function<void(const QString& why)> done);
  // Forgets the address (and a typed password); false with `why` when the file stays.
  bool Unlink(QString* why);
  // Reads the game server's status now, unless a reading is under way.
  void Refresh();

  // The last reading; `read()` is false before the first one answered since linking.
  bool read() const { return read_; }
  const GameStatus& status() const { return status_; }
  QString StatusProblem() const;
  // Whether the last reading answered: the link works now.
  bool working() const { return client().has_value() && read_ && status_.ok(); }
  // "Players online now: N" from the last reading, or that who is online is not known yet: the
  // line the confirmations of the actions that stop the server show.
  QString OnlineNowText() const;

 signals:
  // The link or the last reading changed.
  void changed();

 private:
  QString Password() const;

  ServerSession& session_;
  std::optional<GameAddress> address_;
  QString typed_password_;
  GameStatus status_;
  bool read_ = false;
  bool reading_ = false;
  int generation_ = 0;  // readings from before a link change are dropped
};

}  // namespace quillet
