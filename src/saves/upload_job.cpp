// Upload job: packing followed by the cover upload.
#include "saves/upload_job.h"

#include <QDebug>

#include "base/ostler_thread.h"
#include "saves/save_archive.h"
#include "saves/save_text_ids.h"
#include "service/saved_game_cover.h"

namespace quillet {

// Clears the result fields first, so a job object that is run again never reports an earlier
// outcome; status stays 0 when packing fails, since the upload is then never attempted.
void UploadSaveArchive(UploadJob* job, const UploadJobProgress& progress) {
  job->result = false;
  job->error_text.clear();
  job->status = 0;
  if (job->archive_path.isEmpty()) job->archive_path = SaveArchivePath();

  PackProgress pack_progress;
  if (progress) {
    // The adapters capture progress by reference, which holds because they are only called within
    // this function's own packing and upload calls.
    pack_progress = [&progress](qint64 done, qint64 total) {
      progress(UploadPhase::kPacking, done, total);
    };
  }
  if (!PackSaveFolder(job->save_folder, job->archive_path, pack_progress)) {
    job->error_text = QString::fromLatin1(text_ids::kZipFileFailed);
    return;
  }

  UploadProgress send_progress;
  if (progress) {
    send_progress = [&progress](std::int64_t sent, std::int64_t total) {
      progress(UploadPhase::kSending, sent, total);
      return true;
    };
  }
  const CoverUploadResult reply =
      UploadSavedGameCover(job->archive_path, job->token, send_progress);
  job->status = reply.status;
  job->result = reply.ok;
  if (!reply.ok) qWarning() << "Save upload refused or failed, status" << reply.status;
}

// The work runs on the IO thread; both lambdas hold the shared job, so it lives until done reads
// it on the reply side.
bool StartUploadJob(std::shared_ptr<UploadJob> job, const QObject* owner,
                    std::function<void(const UploadJob& job)> done, UploadJobProgress progress) {
  return OstlerThread::PostTaskAndReply(
      OstlerThread::IO, QUILLET_FROM_HERE,
      [job, progress = std::move(progress)] { UploadSaveArchive(job.get(), progress); },
      BindWeak(owner, [job, done = std::move(done)] { done(*job); }));
}

}  // namespace quillet
