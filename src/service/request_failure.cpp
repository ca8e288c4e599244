#include "service/request_failure.h"

#include "service/reply_models.h"
#include "service/text_ids.h"

namespace quillet {

UserMessage RequestFailureMessage(const std::string& body, TransferFailure failure) {
  if (failure == TransferFailure::kNoAnswerInTime)
    return UserMessage::FromId(text_ids::kErrNoAnswer);
  ErrorCommon error;
  if (body.empty() || !error.Parse(QByteArray::fromStdString(body)))
    return UserMessage::FromId(text_ids::kErrServerConn);
  // An answer that explains nothing must not become an empty message.
  if (error.error_msg.trimmed().isEmpty()) return UserMessage::FromId(text_ids::kErrServerConn);
  return UserMessage::FromServer(error.error_msg);
}

}  // namespace quillet
