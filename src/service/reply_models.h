// The supplier's reply bodies as models filled from JSON. Plain records; any thread.
#pragma once

#include "base/json_model.h"

#include <QList>
#include <QString>

namespace quillet {

// The body of a failed call. RequestFailureMessage shows error_msg only when it holds some text.
class ErrorCommon : public JsonModel {
 public:
  QString error_code;
  QString error_msg;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

class MemoryResponse : public JsonModel {
 public:
  // Stays 0 unless the key is read. ServerLoadFor takes any value outside 0..100 as a failed
  // reading.
  int memory_percent = 0;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

class SavedGameInfo : public JsonModel {
 public:
  QString saved_game_name;
  QString saved_game_pwd;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

class SavedGameResponse : public JsonModel {
 public:
  QList<SavedGameInfo> saved_game_list;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

class UploadResponse : public JsonModel {
 public:
  // UploadSavedGameCover counts the upload as done only for status 200 with this not 0.
  int success = 0;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

}  // namespace quillet
