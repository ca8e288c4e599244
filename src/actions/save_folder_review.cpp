// The review of a save folder: one read, judged for a filter, with its refusal and its offers.
#include "actions/save_folder_review.h"

#include "saves/save_text_ids.h"

namespace quillet {

// This is the only place the folder and the process table are read. The scan is held behind a
// shared pointer so that reviews made later by WithFilter share it instead of reading again.
std::shared_ptr<const SaveFolderReview> SaveFolderReview::Make(const QString& folder,
                                                               const PackFilter& filter,
                                                               const QString& proc_root) {
  std::shared_ptr<SaveFolderReview> review(new SaveFolderReview);
  review->folder_ = folder;
  review->filter_ = filter;
  review->scan_ = std::make_shared<const SaveFolderScan>(ScanSaveFolder(folder));
  review->check_ = JudgeSaveFolder(*review->scan_, filter);
  review->running_ = RunningGameWarnings(proc_root);
  return review;
}

std::shared_ptr<const SaveFolderReview> SaveFolderReview::WithFilter(
    const PackFilter& filter) const {
  // The copy shares the scan and keeps the running-program lines of the original; only the filter
  // and the check are replaced.
  std::shared_ptr<SaveFolderReview> review(new SaveFolderReview(*this));
  review->filter_ = filter;
  review->check_ = JudgeSaveFolder(*scan_, filter);
  return review;
}

std::optional<ActionOutcome> SaveFolderReview::refusal() const {
  if (!is_save_folder())
    return ActionOutcome::Refused(UserMessage::FromId(text_ids::kAddSaveFailed));
  // The check's own blocking line becomes the message and its warnings become the details; the
  // running-program lines are not part of the refusal.
  if (!check_.can_upload())
    return ActionOutcome::Refused(UserMessage::FromServer(check_.blocking_reason), check_.warnings);
  return std::nullopt;
}

bool SaveFolderReview::offers_without_world_option() const {
  return check_.has_world_option && !filter_.without_world_option;
}

bool SaveFolderReview::offers_without_backups() const {
  return check_.backup_bytes > 0 && !filter_.without_backups;
}

QList<SaveSourceFile> SaveFolderReview::packed_files() const {
  QList<SaveSourceFile> packed;
  // Keeps the scan's order; the filter only removes names.
  for (const SaveSourceFile& file : scan_->files)
    if (!IsLeftOut(filter_, file.name)) packed << file;
  return packed;
}

std::shared_ptr<const SaveFolderReview> ReviewForUpload(
    const QString& folder, const PackFilter& filter,
    const std::shared_ptr<const SaveFolderReview>& given) {
  // The given review is reused only for the identical folder string and while every scanned file
  // is unchanged. Otherwise the folder is read again, with the default process root.
  if (given && given->folder() == folder && given->StillCurrent()) return given->WithFilter(filter);
  return SaveFolderReview::Make(folder, filter);
}

}  // namespace quillet
