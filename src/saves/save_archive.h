// Packs a world save folder into the upload archive "PalSavedInfo.zip": one entry per regular
// file under the folder, named by its path relative to the folder with "/" separators; deflated
// (stored for names that are archives already). Runs on the IO thread inside the upload job, or
// on the CLI's main thread; it blocks until the archive is complete or packing stops.
//
// The archive is written owner-only (0600) under a temporary name beside the target and renamed
// at the end, so an incomplete archive never stands under the final name and a file already there
// is replaced only by a finished archive. Packaging fails (and leaves the target as it was) when
// the archive path lies inside the save folder, when a file or folder of the save cannot be read
// (permission denied, I/O error), when a file's read or the archive's write fails part-way, when a
// file changes size while it is read, when the archive would exceed the ZIP limits (4 GiB, 65535
// entries), or when it is cancelled. Only files that vanish while packing and entries that are
// not regular files (FIFOs, sockets, devices) are skipped. Links that lead out of the folder are
// not followed, nor are linked folders entered. A file changed by another program while it is
// read fails the pack.
//
// The target must be absent or a regular file that is not a link (ArchiveOutputFile): a device,
// FIFO, socket, folder or link there is refused before anything is written.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include "platform/file_stamp.h"

namespace quillet {

inline constexpr char kSaveArchiveName[] = "PalSavedInfo.zip";

// "PalSavedInfo.zip" in our own private folder (PrivateWorkFolder: in the user's cache folder,
// owner-only, never the shared temp folder): where "saves pack" writes without -o. An upload
// packs into a folder of its own inside the private folder instead (see UploadSaveArchive). Empty
// when that folder cannot be made private, with the reason in `error`.
QString SaveArchivePath(QString* error = nullptr);
// "PalSavedInfo.zip" in `folder`; empty for an empty folder.
QString SaveArchivePathIn(const QString& folder);

// True when `archive_path`, with links resolved (also a dangling link at the path itself), is
// the save folder or lies inside it. Writing there would change the save being packed.
bool IsInsideSaveFolder(const QString& save_folder, const QString& archive_path);

// Parts of a world that the owner may leave out of the upload: the top-level WorldOption.sav
// (on a server it overrides every world setting sent to it) and the game's own backup/ folder.
struct PackFilter {
  bool without_world_option = false;
  bool without_backups = false;
};

// True when `filter` leaves the entry `name` (relative, "/" separators) out of the archive.
bool IsLeftOut(const PackFilter& filter, const QString& name);

// One file that PackSaveFolder packs: read from `path` (a link inside the folder resolved to its
// target), stored under `name` (relative, "/" separators); `size` and `stamp` as listed (a file
// that vanished as it was listed has neither).
struct SaveSourceFile {
  QString path;
  QString name;
  qint64 size = 0;
  FileStamp stamp;
};

// The files PackSaveFolder would pack from `save_folder` (links resolved) with the same `filter`,
// in its order: regular files and links to files inside the folder; no FIFOs, sockets or devices,
// no links leading out, no linked folders. False with `error` when the folder is missing or one of
// its folders cannot be read; `files` then holds those found before.
bool ListSaveFiles(const QString& save_folder, QList<SaveSourceFile>* files,
                   QString* error = nullptr, const PackFilter& filter = {});

// Called on the packing thread as data is written: bytes of file data done and in total.
using PackProgress = std::function<void(qint64 done, qint64 total)>;

struct PackStats {
  int entries = 0;
  int skipped = 0;  // files that vanished or stopped being regular files while packing
  qint64 input_bytes = 0;
  qint64 archive_bytes = 0;
  // The deflated entries' chunks (1 MiB each) by engine: stored blocks, the fast engine
  // (fast_engine names it) and the thorough one.
  int stored_chunks = 0;
  int fast_chunks = 0;
  int thorough_chunks = 0;
  QString fast_engine;
};

// Packs the files ListSaveFiles lists for `save_folder` and `filter` into `archive_path`. True
// when the archive was created; on failure the reason is logged and put in `error`, and whatever
// stood at `archive_path` is left as it was. Each file's size, last-write time and identity are
// taken before it is read and compared after: a file that changed meanwhile (the game or a local
// server writing it) fails the pack with "<name> changed while it was packed; close the game and
// try again". Packing stops within one chunk of data (1 MiB) once `cancel` becomes true.
bool PackSaveFolder(const QString& save_folder, const QString& archive_path,
                    const PackProgress& progress = {}, QString* error = nullptr,
                    PackStats* stats = nullptr, const std::atomic<bool>* cancel = nullptr,
                    const PackFilter& filter = {});

// Packs exactly `files`, as ListSaveFiles listed them for `save_folder` (a filter applied), into
// `archive_path` as PackSaveFolder packs, without walking the folder again: the archive holds what
// was listed and checked, nothing added since. A file whose stamp is no longer the one listed
// (the game wrote it after the check) fails the pack with "<name> changed after it was checked;
// close the game and try again"; one that vanished is skipped as PackSaveFolder skips it.
bool PackSaveFiles(const QString& save_folder, const QList<SaveSourceFile>& files,
                   const QString& archive_path, const PackProgress& progress = {},
                   QString* error = nullptr, PackStats* stats = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

// "<name> changed while it was packed; close the game and try again"
QString ChangedWhilePackedText(const QString& name);
// "<name> changed after it was checked; close the game and try again"
QString ChangedSinceCheckedText(const QString& name);

}  // namespace quillet
