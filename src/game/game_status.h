// What the game server says about itself, read in one go for a face to show: its info (version,
// name), metrics (players n/max, fps, uptime, in-game day) and who is online; the check that an
// address answers as the game's REST API; and who joined or left between two player lists,
// matched by user id (a player still loading without a user id is left out until it has one).
// The readings block and run on the blocking pool; the rest are pure functions. Any thread.
#pragma once

#include "game/game_client.h"

#include <QList>

namespace quillet {

struct GameStatus {
  GameReply reply;  // the first reading that failed, else the last one
  GameInfo info;
  GameMetrics metrics;
  QList<GamePlayer> players;
  bool ok() const { return reply.ok(); }
};

// Reads info; a 200 whose answer has neither a version nor a server name is not the game's API.
GameReply CheckGameLink(const GameClient& client, GameInfo* info);
// Reads info, metrics and players; stops at the first that fails.
GameStatus ReadGameStatus(const GameClient& client);

struct PlayerChange {
  bool joined = false;  // else left
  GamePlayer player;
};
// Who is in `after` but not in `before` (joined), then who left, by user id. Players without a
// user id count as not there yet.
QList<PlayerChange> PlayerChanges(const QList<GamePlayer>& before, const QList<GamePlayer>& after);

}  // namespace quillet
