// What the emulated supplier keeps between requests: the server's memory load, the saves it keeps
// for a rollback, the uploaded archives, the last world-settings text and how often each server
// operation ran. Guarded by one mutex; used from every httplib worker thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <mutex>

namespace emulator {

struct SavedGame {
  QString name;  // "saved_game_name"
  QString pwd;   // "saved_game_pwd"
};

struct StoredUpload {
  QString field;
  QString filename;
  qint64 size = 0;
  QString sha256;
  QString path;  // where the archive was kept in the state folder
};

class SupplierState {
 public:
  explicit SupplierState(QString serial);

  QString serial() const;
  int memory_percent() const;
  QList<SavedGame> saves() const;

  // Looks the save up by its pwd; counts the rollback and returns true when it exists.
  bool Rollback(const QString& pwd);
  void RecordReboot();
  void RecordTokenVerify();
  void RecordConfig(const QByteArray& config_text);
  void RecordDelete();
  void RecordUpload(const StoredUpload& upload);
  void RecordHandshakeFailure();

  QJsonObject ToJson() const;
  // Applies the keys present in `changes` ("memory_percent", "saves", "serial"); false with a
  // reason when a value has the wrong type.
  bool Apply(const QJsonObject& changes, QString* error);
  // Back to the start values; the serial stays.
  void Reset();

 private:
  mutable std::mutex mutex_;
  QString serial_;
  int memory_percent_ = 0;
  QList<SavedGame> saves_;
  QByteArray last_config_;
  bool config_received_ = false;
  int config_updates_ = 0;
  int reboots_ = 0;
  int token_verifies_ = 0;
  int rollbacks_ = 0;
  QString last_rollback_pwd_;
  int deletes_ = 0;
  QList<StoredUpload> uploads_;
  int handshake_failures_ = 0;
};

}  // namespace emulator
