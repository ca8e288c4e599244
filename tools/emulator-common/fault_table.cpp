// Injected faults; see fault_table.h.
#include "fault_table.h"

namespace emulator {

std::optional<Fault> Fault::FromJson(const QJsonObject& json, QString* error) {
  Fault fault;
  // Checks an optional numeric key against the range [min, max] and writes it through `out`, whose
  // pointee type decides the cast. An absent key passes and leaves the default in place. A
  // fractional value is truncated by the cast, so 2.9 for "count" becomes 2.
  auto number = [&](const char* key, qint64 min, qint64 max, auto* out) {
    if (!json.contains(key)) return true;
    QJsonValue value = json.value(key);
    // JSON numbers arrive only as doubles, so a string such as "30" fails here even though it
    // holds digits.
    if (!value.isDouble() || value.toDouble() < static_cast<double>(min) ||
        value.toDouble() > static_cast<double>(max)) {
      *error = QStringLiteral("%1 must be a number from %2 to %3").arg(key).arg(min).arg(max);
      return false;
    }
    *out = static_cast<std::remove_pointer_t<decltype(out)>>(value.toDouble());
    return true;
  };
  // status goes through a plain int first because the lambda casts to the pointee type, and
  // `fault.status` is an optional.
  int status = 0;
  if (json.contains("status")) {
    if (!number("status", 100, 599, &status)) return std::nullopt;
    fault.status = status;
  }
  if (json.contains("body") && !json.value("body").isString()) {
    *error = "body must be a string";
    return std::nullopt;
  }
  if (json.contains("body_base64") && !json.value("body_base64").isString()) {
    *error = "body_base64 must be a string";
    return std::nullopt;
  }
  // body_base64 wins when both keys are present; with neither key, the body is empty.
  fault.body = json.contains("body_base64")
                   ? QByteArray::fromBase64(json.value("body_base64").toString().toLatin1())
                   : json.value("body").toString().toUtf8();
  fault.content_type = json.value("content_type").toString();
  // The checks stop at the first key that fails, and that key's message is left in `error`.
  if (!number("body_repeat", 1, kMaxFaultBodyBytes, &fault.body_repeat) ||
      !number("delay_ms", 0, kMaxFaultDelayMs, &fault.delay_ms) ||
      !number("truncate_at", -1, kMaxFaultBodyBytes, &fault.truncate_at) ||
      !number("stall_body_ms", 0, kMaxFaultDelayMs, &fault.stall_body_ms) ||
      !number("read_bytes_per_sec", 0, kMaxFaultBodyBytes, &fault.read_bytes_per_sec) ||
      !number("count", -1, 1000000, &fault.count)) {
    return std::nullopt;
  }
  // Multiplied in 64 bits. For example, a 1 MiB body with body_repeat 600 is 600 MiB, above the
  // 512 MiB bound, and is refused.
  if (fault.body.size() * static_cast<qint64>(fault.body_repeat) > kMaxFaultBodyBytes) {
    *error = "body times body_repeat is too large";
    return std::nullopt;
  }
  // The range check above admits 0, so it is turned away here: only -1 (unlimited) or a positive
  // count is ever stored.
  if (fault.count == 0) {
    *error = "count must be -1 or positive";
    return std::nullopt;
  }
  fault.drop = json.value("drop").toBool(false);
  fault.acted = json.value("acted").toBool(false);
  fault.drop_unread = json.value("drop_unread").toBool(false);
  return fault;
}

QJsonObject Fault::ToJson() const {
  // The body is written back as UTF-8 text, so a fault given as body_base64 is shown through that
  // conversion.
  QJsonObject json{{"body", QString::fromUtf8(body)},
                   {"content_type", content_type},
                   {"body_repeat", body_repeat},
                   {"delay_ms", delay_ms},
                   {"drop", drop},
                   {"acted", acted},
                   {"drop_unread", drop_unread},
                   {"truncate_at", truncate_at},
                   {"stall_body_ms", stall_body_ms},
                   {"read_bytes_per_sec", read_bytes_per_sec},
                   {"count", count}};
  // status is written only when set; without it the key is absent.
  if (status) json.insert("status", *status);
  return json;
}

void FaultTable::Set(const QString& endpoint, const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any fault already set for the same endpoint.
  faults_.insert(endpoint, fault);
}

void FaultTable::Clear(const QString& endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.remove(endpoint);
}

void FaultTable::ClearAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultTable::Take(const QString& endpoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(endpoint);
  // An endpoint's own fault takes precedence; "*" is consulted only when the endpoint has none.
  if (it == faults_.end()) it = faults_.find(QStringLiteral("*"));
  if (it == faults_.end()) return std::nullopt;
  Fault fault = it.value();
  // A count of -1 never changes. A count of 2 becomes 1 on the first take, and the entry is erased
  // on the second take, which still returns the fault. The copy is made before the decrement, so
  // the returned count is the value before this use.
  if (it->count > 0 && --it->count == 0) faults_.erase(it);
  return fault;
}

std::optional<Fault> FaultTable::Peek(const QString& endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = faults_.find(endpoint);
  if (it == faults_.end()) it = faults_.find(QStringLiteral("*"));
  if (it == faults_.end()) return std::nullopt;
  return it.value();
}

QJsonObject FaultTable::ToJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonObject json;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) json.insert(it.key(), it->ToJson());
  return json;
}

}  // namespace emulator
