// Models filled from JSON text: a model lists its fields by key and type once, in ReadFields, and
// Parse fills them in one call. Absent keys keep their defaults; a present key of another JSON type
// makes Parse fail, but every field that could be read is still filled. Any thread.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillet {

class JsonFieldReader;

class JsonModel {
 public:
  virtual ~JsonModel() = default;
  // `text` is UTF-8 JSON whose top level must be an object.
  bool Parse(const QByteArray& text, QString* error = nullptr);
  bool ReadObject(const QJsonObject& object, QString* error = nullptr);

 protected:
  JsonModel() = default;
  JsonModel(const JsonModel&) = default;
  JsonModel& operator=(const JsonModel&) = default;
  virtual void ReadFields(JsonFieldReader& reader) = 0;
};

class JsonFieldReader {
 public:
  explicit JsonFieldReader(const QJsonObject& object) : object_(object) {}

  void Field(const char* key, int* value);
  void Field(const char* key, qint64* value);
  void Field(const char* key, bool* value);
  void Field(const char* key, QString* value);
  // A list of nested models; elements that are not objects are skipped.
  template <typename Model>
  void ListField(const char* key, QList<Model>* value) {
    const QJsonValue raw = object_.value(QLatin1String(key));
    if (raw.isUndefined()) return;
    if (!raw.isArray()) return Fail(key, "a list");
    value->clear();
    for (const QJsonValue& element : raw.toArray()) {
      if (!element.isObject()) continue;
      Model model;
      QString nested_error;
      if (!model.ReadObject(element.toObject(), &nested_error)) Fail(key, "a list of objects");
      value->append(std::move(model));
    }
  }

  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }

 private:
  void Fail(const char* key, const char* expected);
  const QJsonObject& object_;
  QString error_;
};

}  // namespace quillet
