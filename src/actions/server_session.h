// The session with one rented server: its serial, the supplier calls and the restart cool-down
// shared with our other programs, and one method per server action. Each action runs its checks
// before anything is sent (the cool-down, the action lock, and its own: the save check before an
// upload, the settings rules before a configuration push), makes the call, starts the cool-down
// where the supplier restarts (or may have restarted) the server, and answers with one
// ActionOutcome. The window and quillet-cli both call these and only present the outcome.
//
// Lives on the thread that made it (the UI thread, or the CLI's main thread), which must run a
// task loop; every answer comes back there, and never after the session is gone. One action at
// a time per session; across our programs the action lock in the state folder keeps to one.
#pragma once

#include "actions/action_outcome.h"
#include "actions/upload_job.h"
#include "saves/save_archive.h"
#include "service/reply_models.h"
#include "service/restart_cooldown.h"
#include "service/service_endpoint.h"
#include "settings/catalogue_models.h"
#include "settings/config_text.h"
#include "settings/preset_identity.h"
#include "settings/world_option_list.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace quillet {

class EasyHttpRequest;
class FileLock;
class SaveFolderReview;

// What an upload sends: the world save folder, less what the owner chose to leave out.
struct UploadRequest {
  UploadRequest() = default;
  UploadRequest(QString folder, PackFilter left_out = {})
      : save_folder(std::move(folder)), filter(left_out) {}
  QString save_folder;
  PackFilter filter;
  // The face's review of the folder, when it made one: taken while the folder is still as it was
  // read, so that the folder is not read again before packing.
  std::shared_ptr<const SaveFolderReview> review;
};

class ServerSession : public QObject {
  Q_OBJECT
 public:
  struct Options {
    RestartCooldown::Clock clock;  // seconds since 1970; the system clock when empty
    QString restart_record_file;   // the state folder's record when empty
    QString action_lock_file;      // the state folder's lock when empty
    int lock_wait_ms = 3000;       // how long an action waits for another program's action
    QString local_settings_file;   // LocalSettingsPath() when empty
  };

  using Done = std::function<void(const ActionOutcome& outcome)>;
  using LoadDone = std::function<void(const ActionOutcome& outcome, int percent)>;
  using SavesDone =
      std::function<void(const ActionOutcome& outcome, const QList<SavedGameInfo>& saves)>;

  explicit ServerSession(QObject* parent = nullptr);
  explicit ServerSession(Options options, QObject* parent = nullptr);
  ~ServerSession() override;

  // The serial, without surrounding spaces, sent as "Token" by every later call.
  void SetSerial(const QString& serial);
  const QString& serial() const { return serial_; }

  // Done while server actions are allowed, else kCoolingDown with the time left. Nothing is sent.
  ActionOutcome CheckCooldown() const;
  const RestartCooldown& cooldown() const { return cooldown_; }
  // The local settings file: the one given in the options, else LocalSettingsPath() as it is now
  // (the programs' start-up names it after the session may have been made).
  QString local_settings_file() const;

  // Readings: no cool-down, no lock.
  void LogIn(Done done);
  void ReadLoad(LoadDone done);
  void ListSaves(SavesDone done);

  // Actions that restart the server or replace something on it.
  void Restart(Done done);
  // The preset's shipped text with the server's name, description and passwords taken from the
  // local settings file: what PushPreset sends, and what a confirmation lists the changes of.
  PresetWithIdentity PresetToSend(SettingsMode mode) const;
  // Sends `preset` (made by PresetToSend for `mode`) as the server's settings.
  void PushPreset(SettingsMode mode, const PresetWithIdentity& preset, Done done);
  void PushPreset(SettingsMode mode, Done done) { PushPreset(mode, PresetToSend(mode), done); }
  // Sends `after` as the Custom configuration: refused when a value breaks the form's rules; the
  // local settings file is written and the text sent under one hold of the action lock, so the
  // two always agree. A file that cannot be written stops the push.
  // `catalogue` gives the rows whose rules the values must keep.
  void PushCustom(const QList<EditItemModel>& catalogue, const WorldOptionList& after, Done done);
  // Rolls the server back to the save with the supplier's id `save_id`.
  void Rollback(const QString& save_id, Done done);
  void DeleteSaves(Done done);
  // Checks the folder (a missing or damaged Level.sav stops it; the request's review is taken
  // while the folder is still as it was read), packs exactly the files checked and sends them.
  void Upload(const UploadRequest& request, Done done);

  // Stops the running action: before its request is out whole it ends as kCancelled with nothing
  // sent; after that it ends as kNoAnswer (the supplier may have acted) and the cool-down starts.
  // A cancel before an action starts cancels that action. Any thread, through cancel_flag().
  void Cancel() { cancel_->store(true); }
  // The flag Cancel sets, for a signal handler (a lock-free atomic store is async-signal-safe).
  std::shared_ptr<std::atomic<bool>> cancel_flag() const { return cancel_; }
  // Whether an action is between its start and its outcome.
  bool busy() const { return busy_; }

 signals:
  // The request is out and its answer is slow to come.
  void stillWaiting();
  // Upload progress: bytes of files packed, then of the request sent; kSent once the last byte
  // is handed over (the supplier may still be taking it in).
  void uploadProgress(UploadPhase phase, qint64 done, qint64 total);
  // Every server action that ends, however it ends (refused before sending included), just before
  // its own answer runs: the one stream the faces and the notifications listen to. The cool-down
  // is already started when the outcome says the supplier acted or may have acted.
  void actionFinished(quillet::ServerActionKind kind, const quillet::ActionOutcome& outcome);

 private:
  struct ActionRun;
  // The part of an action after its own checks: waits for the action lock, reads the cool-down
  // again under it, runs `send` (which must call its finish exactly once), then starts the
  // cool-down as the outcome says and answers `done`.
  void RunServerAction(ServerActionKind kind, std::function<void(Done finish)> send, Done done,
                       bool cool_down_after_any_answer = false);
  // `done`, announcing the outcome on actionFinished first.
  Done Announced(ServerActionKind kind, Done done);
  void TakeLock(std::shared_ptr<ActionRun> run);
  void Finish(std::shared_ptr<ActionRun> run, ActionOutcome outcome);
  std::shared_ptr<EasyHttpRequest> Request(ServiceEndpoint endpoint, const QString& parameter = {});
  ActionOutcome CallOutcome(const EasyHttpRequest& request, bool ok, const std::string& body,
                            const char* ok_text_id) const;
  void SendRequest(std::shared_ptr<EasyHttpRequest> request, const char* ok_text_id, Done finish);

  Options options_;
  QString serial_;
  RestartCooldown cooldown_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  bool busy_ = false;
};

}  // namespace quillet
