// The worlds found on this disk as the owner chooses among them: each world's id (its folder's
// name), its kind (a dedicated server's world, or one made in co-op or single player), how many
// player files it holds, its size and when Level.sav was last written; newest first. A co-op world
// found in the game's Proton prefix under a folder named by the host's SteamID64 also carries
// that id. Reads the folders on the calling thread; nothing is cached.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "saves/steam_locator.h"

namespace quillet {

enum class WorldKind { kDedicatedServer, kCoop };

struct FoundWorld {
  QString folder;    // as found
  QString world_id;  // the folder's name
  WorldKind kind = WorldKind::kDedicatedServer;
  int player_files = 0;  // Players/*.sav
  qint64 bytes = 0;      // what the upload would pack
  QDateTime level_time;  // Level.sav's last write (UTC); invalid when it has none
  QString steam_id;      // the host's SteamID64 when the world's parent folder is named by one
};

// "dedicated server" or "co-op / single player".
QString WorldKindText(WorldKind kind);

// The worlds of `folders`, newest Level.sav first (those without one last, then by folder).
QList<FoundWorld> DescribeWorlds(const QStringList& folders);

// Every world that detection finds (DetectLocalSaves), described, newest first.
QList<FoundWorld> DetectWorlds(const QString& home = DefaultHomeFolder());

// One line for a list: "<world id>  <kind>  <n> player files  <size>  <time>".
QString WorldSummary(const FoundWorld& world);

// The text shown before uploading a co-op world; names the host's new player file on the server
// when `steam_id` is a SteamID64.
QString CoopWorldText(const QString& steam_id);

// The host's SteamID64 of the world at `folder` when its parent folder is named by one.
QString HostSteamIdOf(const QString& folder);

}  // namespace quillet
