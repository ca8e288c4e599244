// The supplier's JSON reply bodies through the reply models and the failure-message rule.
#include "fuzz_support.h"
#include "service/reply_models.h"
#include "service/request_failure.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  const QByteArray bytes = quillet::fuzz::Bytes(data, size);
  QString error;

  // The same bytes go through every reply model; only ErrorCommon's refusal is checked, and the
  // other parses must merely finish.
  quillet::ErrorCommon failure;
  if (!failure.Parse(bytes, &error)) Require(!error.isEmpty(), "a refused reply names its reason");
  quillet::MemoryResponse memory;
  memory.Parse(bytes);
  quillet::UploadResponse upload;
  upload.Parse(bytes);
  quillet::SavedGameResponse saves;
  saves.Parse(bytes);
  for (const quillet::SavedGameInfo& save : saves.saved_game_list)
    static_cast<void>(save.saved_game_name.size() + save.saved_game_pwd.size());

  // The failure-message rule gets the raw bytes as a std::string and must give either a text id or
  // a literal that is not blank.
  const quillet::UserMessage message =
      quillet::RequestFailureMessage(std::string(bytes.constData(), bytes.size()));
  Require(message.is_text_id() || !message.literal.trimmed().isEmpty(),
          "a failure message is never empty");
  return 0;
}
