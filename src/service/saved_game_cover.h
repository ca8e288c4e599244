// The upload of a save archive that replaces the server's save (the supplier's "cover" call).
// Blocking: runs on a worker thread (the IO thread in the window), never on the UI thread.
#pragma once

#include "net/http_lib.h"
#include "service/reply_models.h"

#include <QString>

#include <string>

namespace quillet {

struct CoverUploadResult {
  bool ok = false;  // status 200, a body that is an UploadResponse, and "success" not 0
  // Status 200 with a body that is not an UploadResponse (a proxy's page, an empty body): the
  // supplier may hold the archive all the same.
  bool answer_unreadable = false;
  int status = 0;
  TransferFailure failure = TransferFailure::kNone;  // why no answer came, when none did
  bool request_sent = false;  // the whole archive went out (the supplier may hold it)
  std::string body;
  UploadResponse reply;
};

// "Token: <serial>" first, then (Kestrun edition) "Client-Language: " and "Product-Line: ", one
// space after each colon, joined by CR LF.
std::string CoverUploadHeaderBlock(const QString& serial);

// Sends the archive at `archive_path` to ApiBaseUrl + the cover path and waits for the answer as
// for an action (AnswerWait::kAction). `progress` may be empty; `still_waiting` (may be empty) runs
// on this thread once the archive is out and no answer has come for a while.
// `cancel` (may be null) stops the transfer within a second, also after the archive went out.
CoverUploadResult UploadSavedGameCover(const QString& archive_path, const QString& serial,
                                       const UploadProgress& progress = {},
                                       std::function<void()> still_waiting = {},
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace quillet
