/*
 * Parse turns the text into a QJsonObject and passes it to ReadObject, which lets the model's
 * ReadFields call the reader's typed Field methods. Each Field writes its value only when the JSON
 * type matches and otherwise records a failure, then carries on. One call therefore fills every
 * readable field and reports every mismatched key together.
 */
#include "base/json_model.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace quillet {

bool JsonModel::Parse(const QByteArray& text, QString* error) {
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parse_error);
  if (parse_error.error != QJsonParseError::NoError) {
    if (error)
      *error = parse_error.errorString() + QStringLiteral(" at offset ") +
               QString::number(parse_error.offset);
    return false;
  }
  // Valid JSON whose top level is an array or a scalar is still rejected.
  if (!document.isObject()) {
    if (error) *error = QStringLiteral("the top level is not an object");
    return false;
  }
  return ReadObject(document.object(), error);
}

bool JsonModel::ReadObject(const QJsonObject& object, QString* error) {
  JsonFieldReader reader(object);
  ReadFields(reader);
  // The caller's error text is written only on failure, so a successful read leaves it as it was.
  if (!reader.ok() && error) *error = reader.error();
  return reader.ok();
}

namespace {
bool WholeNumber(const QJsonValue& value, double low, double high, double* out) {
  if (!value.isDouble()) return false;
  const double d = value.toDouble();
  // Rejects fractions and values outside the range: 3.0 passes as 3, while 3.5 fails, and so does
  // 2147483648 for an int.
  if (std::trunc(d) != d || d < low || d > high) return false;
  *out = d;
  return true;
}
}  // namespace

void JsonFieldReader::Field(const char* key, int* value) {
  const QJsonValue raw = object_.value(QLatin1String(key));
  if (raw.isUndefined()) return;
  double d = 0;
  // On a mismatch *value keeps its default; the failure is noted and reading continues with the
  // next field.
  if (!WholeNumber(raw, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &d))
    return Fail(key, "a 32-bit integer");
  *value = static_cast<int>(d);
}

void JsonFieldReader::Field(const char* key, qint64* value) {
  const QJsonValue raw = object_.value(QLatin1String(key));
  if (raw.isUndefined()) return;
  double d = 0;
  // Doubles hold integers exactly up to 2^53.
  if (!WholeNumber(raw, -9007199254740992.0, 9007199254740992.0, &d))
    return Fail(key, "a 64-bit integer");
  *value = static_cast<qint64>(d);
}

void JsonFieldReader::Field(const char* key, bool* value) {
  const QJsonValue raw = object_.value(QLatin1String(key));
  if (raw.isUndefined()) return;
  if (!raw.isBool()) return Fail(key, "a boolean");
  *value = raw.toBool();
}

void JsonFieldReader::Field(const char* key, QString* value) {
  const QJsonValue raw = object_.value(QLatin1String(key));
  if (raw.isUndefined()) return;
  if (!raw.isString()) return Fail(key, "a text");
  *value = raw.toString();
}

void JsonFieldReader::Fail(const char* key, const char* expected) {
  // Failures are joined with "; ", for example "\"port\" is not a 32-bit integer; \"name\" is not
  // a text".
  if (!error_.isEmpty()) error_ += QStringLiteral("; ");
  error_ += QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected));
}

}  // namespace quillet
