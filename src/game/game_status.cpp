// What the game server says about itself, read in one go; see game_status.h.
#include "game/game_status.h"

#include <QSet>

namespace quillet {
namespace {

// Using a set makes the join and leave test by user id independent of list order and of name
// changes.
QSet<QString> UserIds(const QList<GamePlayer>& players) {
  QSet<QString> ids;
  for (const GamePlayer& player : players)
    if (!player.user_id.isEmpty()) ids.insert(player.user_id);
  return ids;
}

}  // namespace

GameReply CheckGameLink(const GameClient& client, GameInfo* info) {
  GameReply reply = client.Get(QStringLiteral("info"));
  *info = ParseGameInfo(reply.json);
  // A failed reading has an empty json, which parses to empty info, so info is always written.
  // This check only turns a 200 that has neither field into kNotGameApi.
  if (reply.ok() && info->version.isEmpty() && info->server_name.isEmpty())
    reply.verdict = GameVerdict::kNotGameApi;
  return reply;
}

GameStatus ReadGameStatus(const GameClient& client) {
  GameStatus status;
  // Each reading overwrites reply, so after a full success it holds the players reading; after a
  // failure, the later fields keep their defaults.
  status.reply = CheckGameLink(client, &status.info);
  if (!status.ok()) return status;
  status.reply = client.Get(QStringLiteral("metrics"));
  if (!status.ok()) return status;
  status.metrics = ParseGameMetrics(status.reply.json);
  status.reply = client.Get(QStringLiteral("players"));
  if (status.ok()) status.players = ParseGamePlayers(status.reply.json);
  return status;
}

QList<PlayerChange> PlayerChanges(const QList<GamePlayer>& before, const QList<GamePlayer>& after) {
  const QSet<QString> was = UserIds(before);
  const QSet<QString> is = UserIds(after);
  QList<PlayerChange> changes;
  // Joins come in the order of after, then leaves in the order of before; a player found in both
  // lists gives no change even if their name changed.
  for (const GamePlayer& player : after)
    if (!player.user_id.isEmpty() && !was.contains(player.user_id)) changes.append({true, player});
  for (const GamePlayer& player : before)
    if (!player.user_id.isEmpty() && !is.contains(player.user_id)) changes.append({false, player});
  return changes;
}

}  // namespace quillet
