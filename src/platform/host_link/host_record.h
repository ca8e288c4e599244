// The record the host application publishes for the tool: the user's login token and ids, and the
// host's UI language code. A plain value filled from the record's JSON text; any thread.
#pragma once

#include "base/json_model.h"

#include <QString>

namespace quillet {

// The model's name is the host's own ("USERINFO").
class USERINFO : public JsonModel {
 public:
  QString logintoken;  // written to the log only, and only masked
  QString uuid;
  bool isvip = false;
  QString lan;  // the host's UI language code, e.g. "en-us"
  qint64 mainhwnd = 0;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

// How a secret appears in the log: never its characters, only that it is there and its length.
QString MaskSecret(const QString& secret);

}  // namespace quillet
