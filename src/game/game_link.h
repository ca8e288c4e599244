// The stored game link and its password. The link is the game server's host and REST port only,
// kept in "game-link.json" in the user's state folder (owner-only, written atomically). The
// password is the AdminPassword of the local settings file; it is never stored by the link.
// Any thread; callers do not share the file.
#pragma once

#include "game/game_address.h"

#include <QString>

#include <optional>

namespace quillet {

// The file of the link in `state_folder` (StateDirectory() when empty).
QString GameLinkPath(const QString& state_folder = {});
// The stored link; nothing when there is none or it cannot be read.
std::optional<GameAddress> LoadGameLink(const QString& path);
bool SaveGameLink(const QString& path, const GameAddress& address, QString* error);
// True when the file is gone afterwards (also when there was none); `existed` says which.
bool RemoveGameLink(const QString& path, bool* existed);

// From the local settings file at `local_settings_file`: the AdminPassword (surrounding double
// quotes removed; empty when not set) and the RESTAPIPort (kDefaultRestApiPort when not set).
QString LocalAdminPassword(const QString& local_settings_file);
int LocalRestApiPort(const QString& local_settings_file);

}  // namespace quillet
