// One review of a world save folder before an upload, made once per chosen folder and presented
// by both faces: what the folder holds and what looks wrong with it (the save check), the game or
// a local dedicated server running, whether the upload is refused and why, and what the owner is
// offered to leave out (WorldOption.sav, the game's backup/ folder). The folder is read once, when
// the review is made; judging it for what the owner then leaves out reads nothing. The review
// goes with the upload: ServerSession::Upload takes it while every file is still as it was read
// (sizes, times and identities; no file is opened) and packs exactly the files it judged, or
// reviews the folder again. Made on the calling thread (the UI thread, or the CLI's main
// thread); a plain value afterwards, read from any thread.
#pragma once

#include "actions/action_outcome.h"
#include "saves/save_archive.h"
#include "saves/save_check.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillet {

class SaveFolderReview {
 public:
  // Reads `folder` (and the process table under `proc_root`) and judges it for `filter`.
  static std::shared_ptr<const SaveFolderReview> Make(
      const QString& folder, const PackFilter& filter = {},
      const QString& proc_root = QStringLiteral("/proc"));

  // This review judged for `filter` instead; reads nothing.
  std::shared_ptr<const SaveFolderReview> WithFilter(const PackFilter& filter) const;

  const QString& folder() const { return folder_; }  // as it was given
  const PackFilter& filter() const { return filter_; }
  // The save check's findings for filter().
  const SaveCheckReport& check() const { return check_; }
  // One line per game or local server found running (it may write the save while it is packed).
  const QStringList& running() const { return running_; }
  // Every warning told before sending: the running programs first, then the check's lines.
  QStringList warnings() const { return running_ + check_.warnings; }

  // Whether the folder is a world save folder at all: it can be read and holds its Players/ folder.
  bool is_save_folder() const { return check_.folder_readable && check_.has_players; }
  // Why the upload is refused before anything is sent; none when it may go. A folder that is no
  // world save folder is refused with the "cannot add this save" text; one whose check stops the
  // upload with the check's own line, naming the file, and its warnings as further lines.
  std::optional<ActionOutcome> refusal() const;

  // The owner is asked before uploading a world that holds WorldOption.sav (it would override the
  // server's world settings) or the game's backup/ folder, each while it is not left out already.
  bool offers_without_world_option() const;
  bool offers_without_backups() const;
  bool asks_before_upload() const {
    return offers_without_world_option() || offers_without_backups();
  }

  // The files the upload packs: those read, less what filter() leaves out, in the packer's order.
  QList<SaveSourceFile> packed_files() const;
  // Whether every file read is still as it was (no file is opened).
  bool StillCurrent() const { return ScanStillCurrent(*scan_); }

 private:
  SaveFolderReview() = default;

  QString folder_;
  PackFilter filter_;
  std::shared_ptr<const SaveFolderScan> scan_;
  SaveCheckReport check_;
  QStringList running_;
};

// The review an upload of `folder` with `filter` goes by: `given`, judged for `filter`, when it is
// a review of that folder whose files are all still as they were read; otherwise a review made now.
std::shared_ptr<const SaveFolderReview> ReviewForUpload(
    const QString& folder, const PackFilter& filter,
    const std::shared_ptr<const SaveFolderReview>& given);

}  // namespace quillet
