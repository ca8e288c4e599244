// Describing and ordering the worlds found.
#include "saves/world_list.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "saves/city_hash.h"
#include "saves/save_archive.h"
#include "saves/save_check.h"
#include "saves/save_detection.h"

namespace quillet {

QString WorldKindText(WorldKind kind) {
  return kind == WorldKind::kCoop ? QStringLiteral("co-op / single player")
                                  : QStringLiteral("dedicated server");
}

// The canonical path comes first, so a link to the world yields the real parent folder; a missing
// folder falls back to its absolute path. For example, .../<SteamID64>/<world> gives that id, and
// any other parent name gives an empty string.
QString HostSteamIdOf(const QString& folder) {
  const QFileInfo world(folder);
  const QString resolved = world.exists() ? world.canonicalFilePath() : world.absoluteFilePath();
  const QString parent = QFileInfo(resolved).dir().dirName();
  return IsSteamId64(parent) ? parent : QString();
}

QList<FoundWorld> DescribeWorlds(const QStringList& folders) {
  QList<FoundWorld> worlds;
  for (const QString& folder : folders) {
    FoundWorld world;
    world.folder = folder;
    // cleanPath drops a trailing "/", which would otherwise make fileName empty.
    world.world_id = QFileInfo(QDir::cleanPath(folder)).fileName();
    QList<SaveSourceFile> files;
    ListSaveFiles(folder, &files);
    for (const SaveSourceFile& file : files) {
      world.bytes += file.size;
      // A world is co-op as soon as its file list holds the host player file; otherwise it keeps
      // the dedicated-server default.
      if (file.name == QLatin1String(kCoopHostPlayerFile)) world.kind = WorldKind::kCoop;
      // Only direct children count: "Players/a.sav" does, "Players/old/a.sav" does not.
      if (file.name.startsWith(QLatin1String("Players/")) && file.name.count(u'/') == 1 &&
          file.name.endsWith(QLatin1String(".sav"), Qt::CaseInsensitive))
        ++world.player_files;
      if (file.name == QLatin1String("Level.sav"))
        world.level_time = QFileInfo(file.path).lastModified().toUTC();
    }
    world.steam_id = HostSteamIdOf(folder);
    worlds << world;
  }
  // Worlds with a Level.sav come first, newest first; ties and worlds without one fall back to
  // folder path order.
  std::stable_sort(worlds.begin(), worlds.end(), [](const FoundWorld& a, const FoundWorld& b) {
    if (a.level_time.isValid() != b.level_time.isValid()) return a.level_time.isValid();
    if (a.level_time != b.level_time) return a.level_time > b.level_time;
    return a.folder < b.folder;
  });
  return worlds;
}

QList<FoundWorld> DetectWorlds(const QString& home) {
  return DescribeWorlds(DetectLocalSaves(home));
}

QString WorldSummary(const FoundWorld& world) {
  // Binary megabytes with one decimal: 3670016 bytes gives "3.5 MiB".
  const QString size =
      QString::number(static_cast<double>(world.bytes) / (1024.0 * 1024.0), 'f', 1) +
      QStringLiteral(" MiB");
  // level_time is kept in UTC and shown in local time here.
  const QString time =
      world.level_time.isValid()
          ? world.level_time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
          : QStringLiteral("no Level.sav");
  return QStringLiteral("%1  %2  %3 player files  %4  %5")
      .arg(world.world_id, WorldKindText(world.kind))
      .arg(world.player_files)
      .arg(size, time);
}

QString CoopWorldText(const QString& steam_id) {
  QString text = QStringLiteral(
      "This world was made in co-op or single player. On a dedicated server the host joins as a "
      "new player with a new character; the old host character stays in the world unused.");
  // The server file name is added only for a valid SteamID64 and a non-empty result from
  // ServerPlayerFileName.
  const QString file = IsSteamId64(steam_id) ? ServerPlayerFileName(steam_id) : QString();
  if (!file.isEmpty()) {
    text += QStringLiteral(" Your new player file on the server will be Players/%1.").arg(file);
  }
  return text;
}

}  // namespace quillet
