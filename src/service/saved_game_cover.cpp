/*
 * Builds the cover upload's headers from the current service environment and sends the archive
 * through libcurlUploadFile. It then sorts the outcome: a status-200 body is parsed into an
 * UploadResponse, which separates an unreadable answer from a refused one.
 */
#include "service/saved_game_cover.h"

#include "service/service_endpoint.h"
#include "service/service_environment.h"

#include <QDebug>
#include <QFile>

namespace quillet {

std::string CoverUploadHeaderBlock(const QString& serial) {
  const ServiceEnvironment environment = CurrentServiceEnvironment();
  std::string block = "Token: " + serial.toStdString();
  if (environment.edition == KestrunEdition) {
    block += "\r\nClient-Language: " + environment.client_language_value;
    block += "\r\nProduct-Line: " + environment.product_line_value;
  }
  return block;
}

CoverUploadResult UploadSavedGameCover(const QString& archive_path, const QString& serial,
                                       const UploadProgress& progress,
                                       std::function<void()> still_waiting,
                                       const std::atomic<bool>* cancel) {
  CoverUploadResult result;
  // The header block is joined by CR LF, so a line break in the serial would end the Token header
  // early and start another one. The upload is refused before any transfer.
  if (serial.contains(QLatin1Char('\r')) || serial.contains(QLatin1Char('\n'))) {
    qWarning() << "Upload refused: the serial holds a line break";
    result.failure = TransferFailure::kOther;
    return result;
  }
  const std::string url = ApiBaseUrl() + EndpointInfoOf(ServiceEndpoint::SavedGameCover).path;
  // QFile::encodeName gives the path in the local file system's encoding, as a byte string for
  // libcurl.
  const std::string path = QFile::encodeName(archive_path).toStdString();
  TransferOptions options;
  options.answer_wait = AnswerWait::kAction;
  options.still_waiting = std::move(still_waiting);
  options.failure = &result.failure;
  options.request_sent = &result.request_sent;
  options.cancel = cancel;
  result.status =
      libcurlUploadFile(url, CoverUploadHeaderBlock(serial), path, result.body, progress, options);
  const bool read =
      result.status == 200 && result.reply.Parse(QByteArray::fromStdString(result.body));
  // Set only for status 200, so a failed transfer never looks like an unreadable answer.
  result.answer_unreadable = result.status == 200 && !read;
  result.ok = read && result.reply.success != 0;
  return result;
}

}  // namespace quillet
