// The emulated supplier's state; see supplier_state.h.
#include "supplier_state.h"

#include <QJsonArray>

namespace emulator {
namespace {

// The memory load reported after construction and after every Reset.
constexpr int kStartMemoryPercent = 45;

// Start saves: the pwd values hold characters that a client must percent-encode.
QList<SavedGame> StartSaves() {
  return {{QStringLiteral("2024-05-01 12:00:00"), QStringLiteral("k3/Vx+9a==")},
          {QStringLiteral("2024-05-02 08:30:00"), QStringLiteral("m7 p&q=r~*'()")},
          {QStringLiteral("2024-05-03 21:15:00"), QStringLiteral("plain-pwd_3.x")}};
}

}  // namespace

// serial_ is set first because Reset leaves it alone and fills in every other start value.
SupplierState::SupplierState(QString serial) : serial_(std::move(serial)) { Reset(); }

// Each accessor copies its value out while holding the lock, so callers never hold references into
// the guarded state.
QString SupplierState::serial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

int SupplierState::memory_percent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return memory_percent_;
}

QList<SavedGame> SupplierState::saves() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return saves_;
}

// A linear search by pwd. When several saves share a pwd, the rollback is counted once. An unknown
// pwd changes nothing and returns false.
bool SupplierState::Rollback(const QString& pwd) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& save : saves_) {
    if (save.pwd == pwd) {
      ++rollbacks_;
      last_rollback_pwd_ = pwd;
      return true;
    }
  }
  return false;
}

void SupplierState::RecordReboot() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++reboots_;
}

void SupplierState::RecordTokenVerify() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++token_verifies_;
}

// config_received_ is kept apart from last_config_ so that an empty settings text still counts as
// received.
void SupplierState::RecordConfig(const QByteArray& config_text) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_config_ = config_text;
  config_received_ = true;
  ++config_updates_;
}

void SupplierState::RecordDelete() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++deletes_;
}

void SupplierState::RecordUpload(const StoredUpload& upload) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploads_.append(upload);
}

void SupplierState::RecordHandshakeFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++handshake_failures_;
}

QJsonObject SupplierState::ToJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonArray saves;
  for (const auto& save : saves_) {
    saves.append(QJsonObject{{"saved_game_name", save.name}, {"saved_game_pwd", save.pwd}});
  }
  QJsonArray uploads;
  for (const auto& upload : uploads_) {
    uploads.append(QJsonObject{{"field", upload.field},
                               {"filename", upload.filename},
                               {"size", upload.size},
                               {"sha256", upload.sha256},
                               {"path", upload.path}});
  }
  QJsonObject state{{"serial", serial_},
                    {"memory_percent", memory_percent_},
                    {"saves", saves},
                    {"config_updates", config_updates_},
                    {"reboots", reboots_},
                    {"token_verifies", token_verifies_},
                    {"rollbacks", rollbacks_},
                    {"last_rollback_pwd", last_rollback_pwd_},
                    {"deletes", deletes_},
                    {"uploads", uploads},
                    {"tls_handshake_failures", handshake_failures_}};
  // Before any config arrives, last_config is JSON null. Afterwards it holds the text decoded as
  // UTF-8, plus a base64 copy that keeps the exact bytes even when they are not valid UTF-8.
  if (config_received_) {
    state.insert("last_config", QString::fromUtf8(last_config_));
    state.insert("last_config_base64", QString::fromLatin1(last_config_.toBase64()));
  } else {
    state.insert("last_config", QJsonValue::Null);
  }
  return state;
}

// Every value is type-checked before anything is assigned, so a rejected change leaves the whole
// state as it was. Keys other than the three named ones are ignored.
bool SupplierState::Apply(const QJsonObject& changes, QString* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (changes.contains("memory_percent")) {
    if (!changes.value("memory_percent").isDouble()) {
      *error = "memory_percent must be a number";
      return false;
    }
  }
  if (changes.contains("serial") && !changes.value("serial").isString()) {
    *error = "serial must be a string";
    return false;
  }
  // The saves are collected in a local list so that a bad later entry aborts without leaving
  // saves_ half replaced.
  QList<SavedGame> saves;
  if (changes.contains("saves")) {
    if (!changes.value("saves").isArray()) {
      *error = "saves must be an array";
      return false;
    }
    // A non-object item becomes an empty object and fails the string check. An empty array is
    // accepted and clears every save.
    for (const auto& item : changes.value("saves").toArray()) {
      QJsonObject save = item.toObject();
      if (!save.value("saved_game_name").isString() || !save.value("saved_game_pwd").isString()) {
        *error = "each save needs the strings saved_game_name and saved_game_pwd";
        return false;
      }
      saves.append(
          {save.value("saved_game_name").toString(), save.value("saved_game_pwd").toString()});
    }
  }
  if (changes.contains("memory_percent")) {
    memory_percent_ = changes.value("memory_percent").toInt();
  }
  if (changes.contains("serial")) serial_ = changes.value("serial").toString();
  if (changes.contains("saves")) saves_ = saves;
  return true;
}

// Counters, uploads and the config flag go back to their start values. serial_ is not touched, so
// a serial set through Apply survives a reset.
void SupplierState::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_percent_ = kStartMemoryPercent;
  saves_ = StartSaves();
  last_config_.clear();
  config_received_ = false;
  config_updates_ = reboots_ = token_verifies_ = rollbacks_ = deletes_ = 0;
  last_rollback_pwd_.clear();
  uploads_.clear();
  handshake_failures_ = 0;
}

}  // namespace emulator
