// The save upload job: packs a save folder into the upload archive and sends it to the supplier's
// cover call, which replaces the server's save. The archive "PalSavedInfo.zip" lives in a folder of
// the job's own inside our private folder (owner-only, so that two uploads at once never replace
// or remove each other's archive) and is removed with that folder when the job ends, whatever
// the result. UploadSaveArchive blocks and runs on the IO thread (or the CLI's main thread);
// StartUploadJob posts it to the IO thread and brings the finished job back to the posting
// thread. The job's result fields are written only by the task and read only by the reply, which
// the task-and-reply posting orders after the task.
#pragma once

#include "saves/save_archive.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quillet {

struct UploadJob {
  QString save_folder;
  PackFilter filter;  // what the owner chose to leave out of the archive
  // The files the save check judged, the filter applied: packed exactly (PackSaveFiles; one
  // changed since fails the pack). None: the folder is walked again with the filter.
  std::optional<QList<SaveSourceFile>> checked_files;
  QString token;  // the server's serial, taken when the job is created
  // Empty: "PalSavedInfo.zip" in a folder of the job's own inside PrivateWorkFolder(), set by the
  // task; that folder is removed when the task ends. A path given here: only the archive is.
  QString archive_path;
  // Set from any thread to stop packing or sending within a second.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);

  // Written by the task.
  bool result = false;  // the server confirmed the upload
  QString error_text;   // a text id when the job failed before sending, or got no answer
  QString pack_error;   // why packing failed, in English (empty otherwise)
  int status = 0;       // HTTP status of the upload (0: none)
  // Status 200 whose body is not the upload's reply: the supplier may hold the archive.
  bool answer_unreadable = false;
  bool cancelled = false;  // stopped by `cancel` before the whole archive went out
  // The whole archive went out but no answer came: no answer in time, a dropped connection, or
  // a cancel after the last byte. The supplier may hold the archive and replace the save.
  bool sent_without_answer = false;
  bool cancelled_after_send = false;  // of those, stopped by `cancel`
};

// Progress of a running job, on the job's thread. While packing, `done` and `total` count file
// bytes; while sending, request bytes. kSent comes once, when the last byte of the archive has
// been handed over (the supplier may still be taking it in); kWaitingForAnswer once more, when
// the supplier has not answered for AppConfig::answer_notice_seconds after that.
enum class UploadPhase { kPacking, kSending, kSent, kWaitingForAnswer };
using UploadJobProgress = std::function<void(UploadPhase phase, qint64 done, qint64 total)>;

// Packs the folder (on failure sets error_text to res_zip_file_failed, pack_error to the reason,
// and sends nothing), then sends the archive with the cover recipe; result is true exactly when
// the status is 200 and the body is an UploadResponse whose "success" is not 0. When the archive
// went out completely but no answer came, sent_without_answer is set (and error_text is
// res_err_no_answer). When `cancel` is set, packing or sending stops within a second: cancelled
// is set when the archive had not gone out whole, cancelled_after_send when it had. The archive
// is removed in every case.
void UploadSaveArchive(UploadJob* job, const UploadJobProgress& progress = {});

// Posts UploadSaveArchive to the IO thread; `done` runs on the posting thread afterwards unless
// `owner` is gone by then. False when the IO thread does not run.
bool StartUploadJob(std::shared_ptr<UploadJob> job, const QObject* owner,
                    std::function<void(const UploadJob& job)> done,
                    UploadJobProgress progress = {});

}  // namespace quillet
