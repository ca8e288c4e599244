// The check before an upload: the world's files, the game's save header of every .sav, the sizes.
#include "saves/save_check.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/folder_listing.h"

namespace quillet {
namespace {

// The game's save files start with the uncompressed and the compressed length (32-bit
// little-endian each), the magic "PlZ" and the save type: 0x31 (one zlib stream) or 0x32 (two).
constexpr int kSaveHeaderSize = 12;

bool HasSaveHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(kSaveHeaderSize);
  if (head.size() != kSaveHeaderSize) return false;
  if (head.mid(8, 3) != QByteArrayLiteral("PlZ")) return false;
  const char type = head[11];
  return type == 0x31 || type == 0x32;
}

}  // namespace

SaveCheckReport CheckSaveFolder(const QString& given_folder) {
  SaveCheckReport report;
  // Absolute, so that the files' paths relative to the folder do not depend on how it was named.
  const QString folder =
      given_folder.isEmpty() ? QString() : QFileInfo(given_folder).absoluteFilePath();
  QList<FolderEntry> top;
  QString reason;
  if (folder.isEmpty() || ListFolder(folder, &top, &reason) != FolderListing::kListed) {
    report.warnings << QStringLiteral("The folder cannot be read: %1")
                           .arg(reason.isEmpty() ? QStringLiteral("it does not exist") : reason);
    return report;
  }
  report.folder_readable = true;
  const QDir dir(folder);
  report.has_level = QFileInfo(dir.filePath(QStringLiteral("Level.sav"))).isFile();
  report.has_level_meta = QFileInfo(dir.filePath(QStringLiteral("LevelMeta.sav"))).isFile();
  report.has_players = QFileInfo(dir.filePath(QStringLiteral("Players"))).isDir();
  report.has_world_option = QFileInfo(dir.filePath(QStringLiteral("WorldOption.sav"))).isFile();

  if (!report.has_level)
    report.warnings << QStringLiteral("Level.sav is missing: the world cannot be uploaded.");
  if (!report.has_level_meta)
    report.warnings << QStringLiteral(
        "LevelMeta.sav is missing: the server may not list the world.");
  if (!report.has_players)
    report.warnings << QStringLiteral("Players/ is missing: the world has no player characters.");

  // What the upload packs: the regular files under the folder; links are not counted.
  const QString backup_prefix = QStringLiteral("backup/");
  QStringList sav_files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = dir.relativeFilePath(path);
    const qint64 size = it.fileInfo().size();
    report.total_bytes += size;
    if (relative.startsWith(backup_prefix)) report.backup_bytes += size;
    if (relative.endsWith(QStringLiteral(".sav"), Qt::CaseInsensitive)) sav_files << relative;
  }
  sav_files.sort();
  for (const QString& relative : sav_files) {
    if (HasSaveHeader(dir.filePath(relative))) continue;
    report.bad_headers << relative;
    report.warnings
        << QStringLiteral("%1 does not start with the game's save header.").arg(relative);
  }
  if (report.has_world_option) {
    report.warnings << QStringLiteral(
        "WorldOption.sav is present: it overrides the server's world settings, so later settings "
        "changes will seem to do nothing.");
  }
  return report;
}

}  // namespace quillet
