// The check before an upload: the world's files, the game's save header of every .sav, the sizes.
#include "saves/save_check.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "platform/folder_listing.h"
#include "platform/regular_file.h"
#include "saves/save_archive.h"
#include "saves/zip_layout.h"

namespace quillet {
namespace {

// The game's save files start with the uncompressed and the compressed length (32-bit
// little-endian each), then the magic and the save type: "PlZ" with 0x31 (one zlib stream) or
// 0x32 (two), or "PlM" with 0x31 (what newer versions of the game write).
constexpr int kSaveHeaderSize = 12;

// Opened as the packer opens it: never waits on a FIFO put in the file's place, never follows a
// link there.
bool HasSaveHeader(const QString& path) {
  RegularFile file;
  if (!file.Open(path)) return false;
  QByteArray head(kSaveHeaderSize, '\0');
  if (file.Read(head.data(), kSaveHeaderSize) != kSaveHeaderSize) return false;
  const QByteArray magic = head.mid(8, 3);
  const char type = head[11];
  if (magic == QByteArrayLiteral("PlM")) return type == 0x31;
  return magic == QByteArrayLiteral("PlZ") && (type == 0x31 || type == 0x32);
}

}  // namespace

SaveCheckReport CheckSaveFolder(const QString& given_folder) {
  SaveCheckReport report;
  // Canonical, as the packer reads it: a folder picked through a link is the folder it leads to,
  // and the files' paths relative to it do not depend on how it was named.
  QString folder;
  if (!given_folder.isEmpty()) {
    const QFileInfo given(given_folder);
    folder = given.exists() ? given.canonicalFilePath() : given.absoluteFilePath();
  }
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

  // What the upload packs, listed as the packer lists it: regular files and links to files
  // inside the folder; FIFOs, sockets, devices and links leading out are left out.
  const QString backup_prefix = QStringLiteral("backup/");
  QList<SaveSourceFile> files;
  QString walk_error;
  const bool walked = ListSaveFiles(folder, &files, &walk_error);
  QList<const SaveSourceFile*> sav_files;
  for (const SaveSourceFile& file : files) {
    report.total_bytes += file.size;
    if (static_cast<quint64>(file.size) >= kZipMaxValue) {
      report.too_large << file.name;
      report.warnings << QStringLiteral(
                             "%1 is too large for the archive (%2 bytes; a file must stay below "
                             "4 GiB): the upload would fail.")
                             .arg(file.name)
                             .arg(file.size);
    }
    if (file.name.startsWith(backup_prefix)) report.backup_bytes += file.size;
    if (file.name.endsWith(QStringLiteral(".sav"), Qt::CaseInsensitive)) sav_files << &file;
  }
  if (files.size() > kZipMaxEntries) {
    report.too_many_files = true;
    report.warnings << QStringLiteral(
                           "The folder holds %1 files; the archive holds at most %2: the upload "
                           "would fail.")
                           .arg(files.size())
                           .arg(kZipMaxEntries);
  }
  std::sort(sav_files.begin(), sav_files.end(),
            [](const SaveSourceFile* a, const SaveSourceFile* b) { return a->name < b->name; });
  for (const SaveSourceFile* file : sav_files) {
    if (HasSaveHeader(file->path)) continue;
    report.bad_headers << file->name;
    report.warnings
        << QStringLiteral("%1 does not start with the game's save header.").arg(file->name);
  }
  if (!walked) {
    report.warnings << QStringLiteral("The upload would fail: %1.").arg(walk_error);
  }
  if (report.has_world_option) {
    report.warnings << QStringLiteral(
        "WorldOption.sav is present: it overrides the server's world settings, so later settings "
        "changes will seem to do nothing.");
  }
  return report;
}

}  // namespace quillet
