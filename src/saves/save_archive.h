// Packs a world save folder into the upload archive "PalSavedInfo.zip": one entry per regular
// file under the folder, named by its path relative to the folder with "/" separators; deflated
// (stored for names that are archives already). Runs on the IO thread inside the upload job, or
// on the CLI's main thread; it blocks until the archive is complete.
//
// The archive is written under a temporary name beside the target and renamed at the end, so an
// incomplete archive never stands under the final name. Packaging fails (and leaves nothing) when
// a file's read or the archive's write fails part-way, when a file changes size while it is read,
// or when the archive would exceed the ZIP limits (4 GiB, 65535 entries). A file that cannot be
// opened at all is skipped. Links that lead out of the folder are not followed.
#pragma once

#include <QString>

#include <functional>

namespace quillet {

inline constexpr char kSaveArchiveName[] = "PalSavedInfo.zip";

// "PalSavedInfo.zip" in the user's temporary folder; the bare name (current folder) when the
// temporary folder is unknown or its path holds an apostrophe.
QString SaveArchivePath();
// The same rule for a given temporary folder.
QString SaveArchivePathIn(const QString& temp_folder);

// Called on the packing thread as data is written: bytes of file data done and in total.
using PackProgress = std::function<void(qint64 done, qint64 total)>;

struct PackStats {
  int entries = 0;
  int skipped = 0;  // files that could not be opened
  qint64 input_bytes = 0;
  qint64 archive_bytes = 0;
};

// Packs `save_folder` into `archive_path`. True when the archive was created; on failure the
// reason is logged and put in `error`, and no file is left at `archive_path`.
bool PackSaveFolder(const QString& save_folder, const QString& archive_path,
                    const PackProgress& progress = {}, QString* error = nullptr,
                    PackStats* stats = nullptr);

}  // namespace quillet
