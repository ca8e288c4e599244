// Upload job: packing (into a folder of the job's own) followed by the cover upload, each stoppable
// through the job's cancel flag; the archive and its folder are removed afterwards whatever the
// result.
#include "actions/upload_job.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "base/ostler_thread.h"
#include "platform/paths.h"
#include "saves/save_archive.h"
#include "saves/save_text_ids.h"
#include "service/saved_game_cover.h"
#include "service/text_ids.h"

namespace quillet {
namespace {

// Removes the archive when the task ends, however it ends.
class ArchiveRemover {
 public:
  explicit ArchiveRemover(const QString& path) : path_(path) {}
  ~ArchiveRemover() {
    if (!path_.isEmpty() && QFile::exists(path_) && !QFile::remove(path_))
      qWarning().noquote() << "The upload archive could not be removed:" << path_;
  }

 private:
  QString path_;
};

// Makes the job's own folder inside the private folder (owner-only, a fresh name each time) and
// returns the archive's path there: two uploads at once never touch each other's archive. Empty
// when no such folder can be made.
QString MakeOwnArchiveFolder(std::optional<QTemporaryDir>* own) {
  QString error;
  const QString base = PrivateWorkFolder(&error);
  if (base.isEmpty()) {
    qWarning().noquote() << "No private folder for the upload archive:" << error;
    return QString();
  }
  own->emplace(base + QStringLiteral("/upload-XXXXXX"));
  if (!(*own)->isValid()) {
    qWarning().noquote() << "No folder for the upload archive:" << (*own)->errorString();
    return QString();
  }
  if (!EnsurePrivateFolder((*own)->path(), &error)) {
    qWarning().noquote() << "The upload archive's folder is not private:" << error;
    return QString();
  }
  return SaveArchivePathIn((*own)->path());
}

// Clears what the task writes, and gives the job a cancel flag when it has none.
void ResetResults(UploadJob* job) {
  job->result = false;
  job->error_text.clear();
  job->status = 0;
  job->answer_unreadable = false;
  job->cancelled = false;
  job->sent_without_answer = false;
  job->cancelled_after_send = false;
  job->pack_error.clear();
  if (!job->cancel) job->cancel = std::make_shared<std::atomic<bool>>(false);
}

// Packs the save folder into the job's archive. False when the job stops here: packing failed
// (error_text and pack_error say why) or was cancelled, or a cancel came as it ended.
bool PackArchive(UploadJob* job, const UploadJobProgress& progress,
                 const std::atomic<bool>& cancel) {
  PackProgress pack_progress;
  if (progress) {
    pack_progress = [&progress](qint64 done, qint64 total) {
      progress(UploadPhase::kPacking, done, total);
    };
  }
  const bool packed = job->checked_files
                          ? PackSaveFiles(job->save_folder, *job->checked_files, job->archive_path,
                                          pack_progress, &job->pack_error, nullptr, &cancel)
                          : PackSaveFolder(job->save_folder, job->archive_path, pack_progress,
                                           &job->pack_error, nullptr, &cancel, job->filter);
  if (!packed) {
    if (cancel.load()) {
      job->cancelled = true;
      qInfo() << "Save upload cancelled while packing; nothing was sent";
    } else {
      job->error_text = QString::fromLatin1(text_ids::kZipFileFailed);
    }
    return false;
  }
  if (cancel.load()) {
    job->cancelled = true;
    return false;
  }
  return true;
}

// Sends the archive with the cover call, telling the progress of each stage; `body_sent` says
// whether the transfer's progress saw the last byte go out.
//
// Returning false from the transfer's progress aborts it at once; curl calls it at least once a
// second, also while the transfer stalls. Aborted before its last bytes (the multipart body's
// closing boundary), the upload never reaches the server complete. Once every byte is out the
// supplier may take the archive in and replace the save whatever happens here: a cancel then
// still stops the wait, but the job says that the supplier may have acted.
CoverUploadResult SendArchive(const UploadJob& job, const UploadJobProgress& progress,
                              const std::atomic<bool>& cancel, bool* body_sent) {
  std::int64_t body_total = 0;
  bool awaiting_answer = false;  // the last byte went out; the sending stage is over
  const UploadProgress send_progress = [&progress, &cancel, body_sent, &body_total,
                                        &awaiting_answer](std::int64_t sent, std::int64_t total) {
    body_total = total;
    if (total > 0 && sent >= total) *body_sent = true;
    if (cancel.load()) return false;
    if (!progress || total <= 0 || awaiting_answer) return true;
    // Before the request's size is known, curl reports 0 of 0: not progress worth showing.
    if (*body_sent) {
      awaiting_answer = true;
      progress(UploadPhase::kSent, total, total);
    } else {
      progress(UploadPhase::kSending, sent, total);
    }
    return true;
  };
  // Both run on this thread, called by the transfer.
  const auto still_waiting = [&progress, &body_total, &awaiting_answer] {
    awaiting_answer = true;
    if (progress) progress(UploadPhase::kWaitingForAnswer, body_total, body_total);
  };
  return UploadSavedGameCover(job.archive_path, job.token, send_progress, still_waiting, &cancel);
}

// Writes the cover call's outcome into the job: the supplier's answer, an archive sent whole
// without an answer, a cancel while sending, or a failure before the archive went out.
void ReportReply(UploadJob* job, const CoverUploadResult& reply, bool body_sent,
                 const std::atomic<bool>& cancel) {
  job->status = reply.status;
  job->result = reply.ok;
  job->answer_unreadable = reply.answer_unreadable;
  if (reply.status != 0) {
    if (reply.answer_unreadable)
      qWarning() << "Save upload: status 200, but the answer is not the upload's reply";
    else if (!reply.ok)
      qWarning() << "Save upload refused or failed, status" << reply.status;
    return;
  }
  if (reply.request_sent || body_sent) {
    job->sent_without_answer = true;
    job->cancelled_after_send = cancel.load();
    job->error_text = QString::fromLatin1(text_ids::kErrNoAnswer);
    qWarning() << "Save upload: the whole archive went out but no answer came"
               << (job->cancelled_after_send ? "(cancelled while waiting)" : "");
    return;
  }
  if (cancel.load()) {
    job->cancelled = true;
    qInfo() << "Save upload cancelled while sending";
    return;
  }
  qWarning() << "Save upload failed before the archive went out";
}

}  // namespace

void UploadSaveArchive(UploadJob* job, const UploadJobProgress& progress) {
  ResetResults(job);
  const std::atomic<bool>& cancel = *job->cancel;
  // The job's own folder, removed with whatever is in it when the task ends, however it ends.
  std::optional<QTemporaryDir> own_folder;
  if (job->archive_path.isEmpty()) job->archive_path = MakeOwnArchiveFolder(&own_folder);
  if (cancel.load()) {
    job->cancelled = true;
    return;
  }
  ArchiveRemover remover(job->archive_path);
  if (!PackArchive(job, progress, cancel)) return;
  bool body_sent = false;
  const CoverUploadResult reply = SendArchive(*job, progress, cancel, &body_sent);
  ReportReply(job, reply, body_sent, cancel);
}

bool StartUploadJob(std::shared_ptr<UploadJob> job, const QObject* owner,
                    std::function<void(const UploadJob& job)> done, UploadJobProgress progress) {
  return OstlerThread::PostTaskAndReply(
      OstlerThread::IO, QUILLET_FROM_HERE,
      [job, progress = std::move(progress)] { UploadSaveArchive(job.get(), progress); },
      BindWeak(owner, [job, done = std::move(done)] { done(*job); }));
}

}  // namespace quillet
