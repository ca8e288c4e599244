// The rule for a supplier action that stops the server (a restart, a settings push, an upload, a
// rollback) when the owner asked to save the world first: the world is saved through the game, and
// the action is sent only once the game answered the save. A save that fails stops it: nothing is
// sent, and the outcome says so in one line. Lives on the calling thread, which must run a task
// loop; the game's call runs on the blocking pool.
#pragma once

#include "actions/server_session.h"
#include "game/game_client.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quillet {

// Saves the world through `client`, then calls `saved`; a failed save calls `failed` instead, with
// a refusal "The world could not be saved through the game: <stopped>. <why>". Nothing is called
// when `owner` is gone by then.
void SaveWorldThen(QObject* owner, const GameClient& client, const QString& stopped,
                   std::function<void()> saved, ServerSession::Done failed);

// A supplier action, given the session's Done to call when it ends.
using SupplierAction = std::function<void(ServerSession::Done)>;

// Saves the world through `client`, then runs `action` with `done`; a failed save gives `done` the
// refusal (nothing was sent to the server's supplier) and `action` never runs.
void SaveFirstThen(QObject* owner, const GameClient& client, SupplierAction action,
                   ServerSession::Done done);

}  // namespace quillet
