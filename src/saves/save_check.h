// The check before an upload: what a world save folder holds and what looks wrong with it, told
// to the owner on the last warning and by "quillet-cli saves check". It judges exactly the files
// the packer packs (ListSaveFiles with the same PackFilter), and of each .sav only the game's
// 12-byte save header and the file's size. A Level.sav that is missing, empty, cut short or
// damaged stops the upload (it would replace the server's world with a broken one), and so does a
// file or a file count the archive cannot hold; every other problem is a warning that names its
// file. The folder is read once (ScanSaveFolder) and judged for any filter from that one read
// (JudgeSaveFolder). Reads on the calling thread (the UI thread in the window; the folders are
// small); a scan is a plain value afterwards.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "saves/save_archive.h"

namespace quillet {

// What the first bytes of a .sav and its size say. Every save starts with a 12-byte header: the
// uncompressed length and the compressed length (32-bit little-endian each), a 3-byte magic and
// the save type; the data follows. Known forms: "PlZ" 0x31 (one zlib stream; compressed length =
// file size - 12), "PlZ" 0x32 (zlib inside zlib; the compressed length is that after the first
// inflate, so it says nothing about the file size), "PlM" 0x31 (Oodle, every save of game 0.6 and
// later; compressed length = file size - 12), and any of these behind an outer 12-byte "CNK"
// header, with the inner header at byte 12 and its data from byte 24.
enum class SaveHeaderVerdict {
  kSound,         // a known form whose lengths fit the file
  kCutShort,      // empty, shorter than its header says, or no data after the header
  kDamaged,       // a header of zeros, or a file longer than its header says
  kUnrecognised,  // a magic or save type this tool does not know: not judged broken
};

// The 24 bytes needed: the outer header and the inner one of a "CNK" save.
inline constexpr int kSaveHeaderReadSize = 24;

// Judges `head` (the file's first bytes, at most kSaveHeaderReadSize) against `file_size`.
SaveHeaderVerdict JudgeSaveHeader(const QByteArray& head, qint64 file_size);

struct SaveCheckReport {
  bool folder_readable = false;   // the folder exists and can be listed
  bool has_level = false;         // Level.sav is packed
  bool has_level_meta = false;    // LevelMeta.sav is packed
  bool has_players = false;       // Players/ is a folder that the packer enters (not a link)
  bool has_world_option = false;  // the folder holds WorldOption.sav (packed or left out)
  bool coop_world = false;        // Players/00000000000000000000000000000001.sav: the host's file
  QStringList bad_headers;        // .sav files (relative paths) that are cut short or damaged
  QStringList unrecognised;       // .sav files whose header form this tool does not know
  QStringList too_large;          // files (relative paths) over the archive's 4 GiB entry limit
  bool too_many_files = false;    // more files than the archive can hold
  qint64 total_bytes = 0;         // what the upload packs, with the filter applied
  qint64 backup_bytes = 0;        // the game's own "backup" sub-folder, packed or left out
  qint64 world_option_bytes = 0;  // WorldOption.sav, packed or left out
  qint64 saved_bytes = 0;         // what the filter leaves out of the upload
  QStringList warnings;           // one English line per problem, each naming its file
  // Why the upload cannot go ahead (English, names the file); empty when it can.
  QString blocking_reason;

  bool can_upload() const { return folder_readable && blocking_reason.isEmpty(); }
};

// One read of a world folder: its own entries, every file the packer would pack with nothing left
// out (with its stamp as listed), and the save header of each .sav among them.
struct SaveFolderScan {
  QString folder;                // canonical (a folder picked through a link is where it leads)
  bool folder_readable = false;  // the folder exists and can be listed
  QString unreadable_reason;     // why not
  bool has_players = false;      // its entries make it a world save folder (HoldsPlayersFolder)
  bool walked = false;           // every sub-folder could be read
  QString walk_error;            // why not
  QList<SaveSourceFile> files;   // in the packer's order, nothing left out
  // The verdict on each .sav by its name; none for one that could not be opened as it was read
  // (it vanished or stopped being a file: the packer skips it, or fails on it and says why).
  QHash<QString, SaveHeaderVerdict> headers;
};

// Reads `folder` once: its entries, the files (ListSaveFiles) and their save headers.
SaveFolderScan ScanSaveFolder(const QString& folder);

// The check of what the upload packs from `scan` with `filter`; reads nothing.
SaveCheckReport JudgeSaveFolder(const SaveFolderScan& scan, const PackFilter& filter = {});

// Whether every file of `scan` is still as it was read: its size, times and identity (no file is
// opened). False when one changed, vanished or was replaced.
bool ScanStillCurrent(const SaveFolderScan& scan);

// ScanSaveFolder and JudgeSaveFolder in one.
SaveCheckReport CheckSaveFolder(const QString& folder, const PackFilter& filter = {});

// The game client (under Proton) and the Linux dedicated server, by their program names on Linux
// (GameClientPrograms and LocalServerPrograms give each system's).
inline constexpr char kGameClientProgram[] = "Palworld-Win64-Shipping.exe";
inline constexpr char kLocalServerProgram[] = "PalServer-Linux-Shipping";

// One English line per one of the game's or the local server's programs found running (in the
// process table under `proc_root` on Linux; it may be writing the save while it is packed); empty
// when none runs.
QStringList RunningGameWarnings(const QString& proc_root = QStringLiteral("/proc"));

// "<name> is cut short: it may have been copied while the game was writing it."
QString CutShortText(const QString& name);

// The player file name of the host of a co-op or single-player world.
inline constexpr char kCoopHostPlayerFile[] = "Players/00000000000000000000000000000001.sav";

}  // namespace quillet
