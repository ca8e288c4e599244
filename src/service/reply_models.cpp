/*
 * Each ReadFields maps a reply model's members to the JSON keys of the supplier's answer through
 * the reader. The saved-game list is read as a list field of SavedGameInfo entries, and each entry
 * has two keys.
 */
#include "service/reply_models.h"

namespace quillet {

void ErrorCommon::ReadFields(JsonFieldReader& reader) {
  reader.Field("error_code", &error_code);
  reader.Field("error_msg", &error_msg);
}

void MemoryResponse::ReadFields(JsonFieldReader& reader) {
  reader.Field("memory_percent", &memory_percent);
}

void SavedGameInfo::ReadFields(JsonFieldReader& reader) {
  reader.Field("saved_game_name", &saved_game_name);
  reader.Field("saved_game_pwd", &saved_game_pwd);
}

void SavedGameResponse::ReadFields(JsonFieldReader& reader) {
  reader.ListField("saved_game_list", &saved_game_list);
}

void UploadResponse::ReadFields(JsonFieldReader& reader) { reader.Field("success", &success); }

}  // namespace quillet
