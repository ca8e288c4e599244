/*
 * Runs the supplier calls of one session: three readings (log-in, load, saves list) and the server
 * actions (restart, preset or custom settings push, rollback, deletion, upload). Every action goes
 * through three steps. RunServerAction refuses while another action runs or the cool-down lasts.
 * TakeLock retries the lock file shared across programs until the wait runs out, checks the
 * cool-down again and sends. Finish marks the cool-down, releases the lock, clears busy_ and the
 * shared cancel flag, and calls back. Announced wraps each action's callback so that its end is
 * emitted as actionFinished. CallOutcome maps a request's HTTP code, sent state and failure onto
 * an ActionOutcome.
 */
#include "actions/server_session.h"

#include "actions/action_text_ids.h"
#include "actions/save_folder_review.h"
#include "base/ostler_thread.h"
#include "net/easy_http_request.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "service/request_failure.h"
#include "service/restart_record.h"
#include "service/server_load.h"
#include "service/service_endpoint.h"
#include "settings/form_rules.h"
#include "settings/local_settings.h"
#include "settings/preset_identity.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <mutex>

namespace quillet {
namespace {

// The lock file's name under the state folder; every program that uses the default path contends
// for this same file.
constexpr char kActionLockName[] = "server-action.lock";
// The pause between tries while another program holds the lock; options_.lock_wait_ms bounds the
// whole wait.
constexpr int kLockRetryMs = 100;
// The supplier's answer when it does not accept the serial.
constexpr int kSerialRefusedStatus = 401;

// What the holder of the action lock is doing, as another program names it.
constexpr char kRestarting[] = "restarting the server";
constexpr char kChangingSettings[] = "changing the server's settings";
constexpr char kRollingBack[] = "rolling the server back to a save";
constexpr char kDeletingSaves[] = "deleting the server's saves";
constexpr char kUploading[] = "uploading a save to the server";
// The note used when the kind is not listed, and the text shown when the holder's note is none of
// the phrases above.
constexpr char kSomeAction[] = "acting on the server";

// What the holder of the action lock is doing, by the kind of action.
const char* WhatItDoes(ServerActionKind kind) {
  switch (kind) {
    case ServerActionKind::kRestart:
      return kRestarting;
    case ServerActionKind::kSettingsPush:
    // Both settings pushes share one phrase, so a waiting program shows the same text for a preset
    // push and a custom push.
    case ServerActionKind::kPresetPush:
      return kChangingSettings;
    case ServerActionKind::kUpload:
      return kUploading;
    case ServerActionKind::kRollback:
      return kRollingBack;
    case ServerActionKind::kDeletion:
      return kDeletingSaves;
  }
  // Reached only for a value outside the listed members.
  return kSomeAction;
}

QString DefaultActionLockPath() {
  return QDir(StateDirectory()).filePath(QLatin1String(kActionLockName));
}

// The upload job's latest progress, handed to the session's thread by at most one queued task
// at a time.
struct ProgressRelay {
  std::mutex mutex;
  // Starts at packing. While a delivery is pending, a report of an earlier phase than the stored
  // one is dropped.
  UploadPhase phase = UploadPhase::kPacking;
  qint64 done = 0;
  qint64 total = 0;
  // True from a successful post until the delivery task runs; it keeps the IO thread from queuing
  // more than one task.
  bool posted = false;
};

}  // namespace

// Everything one server action carries from its start, through the lock retries, to Finish. It is
// shared by the retry timer and the send callback so that it outlives each step.
struct ServerSession::ActionRun {
  const char* what = kSomeAction;
  // Runs only after the lock is taken and the second cool-down check passes; the `finish` it is
  // given leads to Finish.
  std::function<void(Done finish)> send;
  Done done;
  // Rollback: the supplier restarts the server to load the save whether or not it says so.
  bool cool_down_after_any_answer = false;
  // Started before the first lock try, so it measures the whole lock wait against lock_wait_ms.
  QElapsedTimer waiting;
  // Filled by a successful try; Finish resets it, which lets the lock go.
  std::unique_ptr<FileLock> lock;
  bool sent = false;  // `send` ran
};

ServerSession::ServerSession(QObject* parent) : ServerSession(Options{}, parent) {}

// The cool-down reads its record from the given file, or from the default path when none is given.
// The cancel flag is one shared object handed to every request and upload job of the session.
ServerSession::ServerSession(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      cooldown_(options_.clock, options_.restart_record_file.isEmpty()
                                    ? DefaultRestartRecordPath()
                                    : options_.restart_record_file),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {
  // Filled in here so that TakeLock can tell the default path, whose folder it creates, from a
  // path given by the caller.
  if (options_.action_lock_file.isEmpty()) options_.action_lock_file = DefaultActionLockPath();
}

ServerSession::~ServerSession() = default;

QString ServerSession::local_settings_file() const {
  // An empty option means the platform's local settings path. PresetToSend reads this file and
  // PushCustom writes it.
  return options_.local_settings_file.isEmpty() ? LocalSettingsPath()
                                                : options_.local_settings_file;
}

// Stored trimmed, so whitespace around a pasted serial never reaches the requests.
void ServerSession::SetSerial(const QString& serial) { serial_ = serial.trimmed(); }

ActionOutcome ServerSession::CheckCooldown() const {
  if (cooldown_.Allowed()) return ActionOutcome::Done({});
  // Clamped to at least 1 so that a refusal never names a wait of "0 s" while the cool-down still
  // holds.
  return ActionOutcome::CoolingDown(std::max<qint64>(cooldown_.SecondsLeft(), 1));
}

std::shared_ptr<EasyHttpRequest> ServerSession::Request(ServiceEndpoint endpoint,
                                                        const QString& parameter) {
  // Each request carries the serial as it is now, reports a long wait as stillWaiting, and watches
  // the session's shared cancel flag.
  auto request = BuildServiceRequest(endpoint, serial_, parameter);
  request->SetStillWaitingNotice(BindWeak(this, [this] { emit stillWaiting(); }));
  request->SetCancelFlag(cancel_);
  return request;
}

// The checks run in order: success; then any 200, meaning the body did not read as the reply; then
// no HTTP code with the request sent whole (no answer, or cancelled after sending); then a cancel
// before sending; then an ordinary failure with the supplier's body text. For example, a cancel
// after the whole request went out gives NoAnswer with the cancelled-after-send text, not
// Cancelled.
ActionOutcome ServerSession::CallOutcome(const EasyHttpRequest& request, bool ok,
                                         const std::string& body, const char* ok_text_id) const {
  if (ok) return ActionOutcome::Done(UserMessage::FromId(ok_text_id));
  // The supplier answered, but not with the action's reply: it may have acted all the same.
  if (request.last_http_ret_code() == 200) return ActionOutcome::AnswerUnreadable();
  const bool cancelled = request.last_failure() == TransferFailure::kStopped;
  if (request.last_http_ret_code() == 0 && request.last_request_sent())
    return ActionOutcome::NoAnswer(
        UserMessage::FromId(cancelled ? text_ids::kCancelledAfterSend : text_ids::kErrNoAnswer));
  if (cancelled) return ActionOutcome::Cancelled();
  ActionOutcome failed = ActionOutcome::Failed(RequestFailureMessage(body, request.last_failure()));
  // Only a 401 marks the serial as refused; every other code is a plain failure.
  failed.serial_refused = request.last_http_ret_code() == kSerialRefusedStatus;
  return failed;
}

void ServerSession::SendRequest(std::shared_ptr<EasyHttpRequest> request, const char* ok_text_id,
                                Done finish) {
  // The callback holds the request so that it lives until the answer comes; a missing body is
  // passed on as empty text.
  const bool started = request->DoRequestAsync(
      BindWeak(this, [this, request, ok_text_id, finish](bool ok, const std::string* body) {
        finish(CallOutcome(*request, ok, body ? *body : std::string(), ok_text_id));
      }));
  // A request that could not start reports a connection failure through the same `finish`.
  if (!started) finish(ActionOutcome::Failed(UserMessage::FromId(text_ids::kErrServerConn)));
}

// Readings.

void ServerSession::LogIn(Done done) {
  auto request = Request(ServiceEndpoint::TokenVerify);
  SendRequest(request, "", [request, done = std::move(done)](const ActionOutcome& outcome) {
    // Checking the serial changes nothing on the server: a request left without an answer failed
    // as any other (late, or the connection lost) or was cancelled, and may not have acted.
    if (!outcome.may_have_acted()) return done(outcome);
    // A cancel after the request went out is still reported as a cancel here.
    if (request->last_failure() == TransferFailure::kStopped)
      return done(ActionOutcome::Cancelled());
    // An unreadable 200, or a request sent without an answer, becomes a failure built from the
    // transfer's failure state, with no supplier body.
    done(ActionOutcome::Failed(RequestFailureMessage({}, request->last_failure())));
  });
}

void ServerSession::ReadLoad(LoadDone done) {
  auto request = Request(ServiceEndpoint::ServerMemory);
  const bool started = request->DoJsonRequestAsync<MemoryResponse>(
      std::make_shared<MemoryResponse>(),
      BindWeak(this, [request, done](bool ok, std::shared_ptr<MemoryResponse> reply) {
        // kMissingMemoryPercent goes with every outcome that carries no reading.
        if (ok) return done(ActionOutcome::Done({}), reply->memory_percent);
        if (request->last_failure() == TransferFailure::kStopped)
          return done(ActionOutcome::Cancelled(), kMissingMemoryPercent);
        ActionOutcome failed =
            ActionOutcome::Failed(UserMessage::FromId(text_ids::kGetServerInfoFailed));
        // As for actions, only a 401 marks the serial as refused.
        failed.serial_refused = request->last_http_ret_code() == kSerialRefusedStatus;
        done(failed, kMissingMemoryPercent);
      }));
  if (!started)
    done(ActionOutcome::Failed(UserMessage::FromId(text_ids::kGetServerInfoFailed)),
         kMissingMemoryPercent);
}

void ServerSession::ListSaves(SavesDone done) {
  auto request = Request(ServiceEndpoint::SavedGameList);
  const bool started = request->DoJsonRequestAsync<SavedGameResponse>(
      std::make_shared<SavedGameResponse>(),
      BindWeak(this, [request, done](bool ok, std::shared_ptr<SavedGameResponse> reply) {
        if (ok) return done(ActionOutcome::Done({}), reply->saved_game_list);
        if (request->last_failure() == TransferFailure::kStopped)
          return done(ActionOutcome::Cancelled(), {});
        // The list is empty whenever the outcome is not Done.
        done(ActionOutcome::Failed(UserMessage::FromId(text_ids::kGetServerSavesFailed)), {});
      }));
  if (!started)
    done(ActionOutcome::Failed(UserMessage::FromId(text_ids::kGetServerSavesFailed)), {});
}

// Server actions.

ServerSession::Done ServerSession::Announced(ServerActionKind kind, Done done) {
  // The signal is emitted before the caller's callback runs, and an empty callback is allowed.
  return [this, kind, done = std::move(done)](const ActionOutcome& outcome) {
    emit actionFinished(kind, outcome);
    if (done) done(outcome);
  };
}

void ServerSession::RunServerAction(ServerActionKind kind, std::function<void(Done finish)> send,
                                    Done done, bool cool_down_after_any_answer) {
  auto run = std::make_shared<ActionRun>();
  run->what = WhatItDoes(kind);
  run->cool_down_after_any_answer = cool_down_after_any_answer;
  run->send = std::move(send);
  run->done = std::move(done);
  // A second action in the same session is refused at once and never reaches Finish, so busy_ and
  // the running action's lock stay untouched.
  if (busy_) {
    run->done(ActionOutcome::Refused(UserMessage::FromId(text_ids::kActionRunning)));
    return;
  }
  busy_ = true;
  // Checked before any wait for the lock. A refusal during the cool-down goes through Finish with
  // `sent` false, so it does not extend the cool-down.
  if (ActionOutcome cooling = CheckCooldown(); !cooling.ok()) return Finish(run, cooling);
  run->waiting.start();
  TakeLock(run);
}

void ServerSession::TakeLock(std::shared_ptr<ActionRun> run) {
  // Checked on every retry, so a cancel during the lock wait ends the action without sending
  // anything.
  if (cancel_->load()) return Finish(run, ActionOutcome::Cancelled());
  QString error;
  QByteArray holder;
  const QString folder = QFileInfo(options_.action_lock_file).absolutePath();
  FileLock::Attempt attempt = FileLock::Attempt::kError;
  // The private folder is created only for the default lock path; a path given by the caller is
  // used as it is.
  if (options_.action_lock_file == DefaultActionLockPath() &&
      !EnsurePrivateFolder(folder, &error)) {
    attempt = FileLock::Attempt::kError;
  } else {
    attempt = FileLock::TryTake(options_.action_lock_file, QByteArray(run->what), &run->lock,
                                &holder, &error);
  }
  switch (attempt) {
    case FileLock::Attempt::kError:
      qWarning().noquote() << "The server action lock cannot be taken:" << error;
      return Finish(run, ActionOutcome::Refused(
                             UserMessage::FromIdWith(text_ids::kActionLockUnavailable, {error})));
    case FileLock::Attempt::kBusy: {
      // Retries every kLockRetryMs until the time since the first try reaches lock_wait_ms. With a
      // 1000 ms wait, that is about ten tries.
      if (run->waiting.elapsed() < options_.lock_wait_ms) {
        QTimer::singleShot(kLockRetryMs, this, [this, run] { TakeLock(run); });
        return;
      }
      // The holder's note is only ever one of our own phrases; anything else is not shown.
      QString doing = QString::fromLatin1(kSomeAction);
      for (const char* known :
           {kRestarting, kChangingSettings, kRollingBack, kDeletingSaves, kUploading})
        if (holder == QByteArray(known)) doing = QString::fromLatin1(known);
      return Finish(
          run, ActionOutcome::Refused(UserMessage::FromIdWith(text_ids::kActionLocked, {doing})));
    }
    case FileLock::Attempt::kTaken:
      break;
  }
  // Another program may have restarted the server while this one waited.
  if (ActionOutcome cooling = CheckCooldown(); !cooling.ok()) return Finish(run, cooling);
  // Set before sending, so every outcome from here on, including a request that failed to start,
  // counts as sent in Finish.
  run->sent = true;
  run->send(BindWeak(this, [this, run](const ActionOutcome& outcome) { Finish(run, outcome); }));
}

void ServerSession::Finish(std::shared_ptr<ActionRun> run, ActionOutcome outcome) {
  // Cool-down rule: an action that was sent and then came out done, without an answer, or with an
  // unreadable answer always starts the cool-down. A failed one starts it only when
  // cool_down_after_any_answer is set, as it is for a rollback. An action that was not sent never
  // starts it.
  const bool answered =
      outcome.result == ActionResult::kDone || outcome.result == ActionResult::kFailed;
  const bool cool_down = run->sent && (outcome.ok() || outcome.may_have_acted() ||
                                       (run->cool_down_after_any_answer && answered));
  // Recorded before the lock is let go, so that the next holder finds the restart.
  if (cool_down) cooldown_.Mark();
  // Resetting the lock lets it go. busy_ and the cancel flag are cleared before the callback runs,
  // so the callback can start another action.
  run->lock.reset();
  busy_ = false;
  // A cancel meant for this action does not carry over to the next one.
  cancel_->store(false);
  qInfo().noquote() << "Server action" << run->what << "ended:" << ActionResultName(outcome.result);
  if (run->done) run->done(outcome);
}

void ServerSession::Restart(Done done) {
  RunServerAction(
      ServerActionKind::kRestart,
      [this](Done finish) {
        // A restart succeeds with the connection-ok text.
        SendRequest(Request(ServiceEndpoint::ServerReboot), text_ids::kConnServerOk, finish);
      },
      Announced(ServerActionKind::kRestart, std::move(done)));
}

PresetWithIdentity ServerSession::PresetToSend(SettingsMode mode) const {
  // The server keeps its name, description and passwords from the local settings file.
  WorldOptionList local;
  local.LoadFromFile(local_settings_file());
  return KeepServerIdentity(ReadPresetText(mode), local);
}

void ServerSession::PushPreset(SettingsMode mode, const PresetWithIdentity& preset, Done done) {
  done = Announced(ServerActionKind::kPresetPush, std::move(done));
  const QString text = QString::fromUtf8(preset.text);
  QString why;
  // A Custom mode is refused here whatever its text, and `why` then stays empty in the log line.
  if (mode == SettingsMode::kCustom || !CheckSendableSettingsText(text, &why)) {
    qWarning() << "The preset is not sent:" << why;
    // Refused before RunServerAction, so no lock is taken and busy_ is untouched.
    return done(ActionOutcome::Refused(UserMessage::FromId(text_ids::kPresetUnreadable)));
  }
  RunServerAction(
      ServerActionKind::kPresetPush,
      [this, text](Done finish) {
        SendRequest(Request(ServiceEndpoint::ConfigUpdate, text), text_ids::kUpdateConfigOk,
                    finish);
      },
      std::move(done));
}

void ServerSession::PushCustom(const QList<EditItemModel>& catalogue, const WorldOptionList& after,
                               Done done) {
  done = Announced(ServerActionKind::kSettingsPush, std::move(done));
  // What the form's rows refuse is never sent, whichever face built the list.
  QStringList refused;
  // Each option is compared with every catalogue row of the same key. An option with no row is not
  // checked here, and every refused value adds one detail line.
  for (const WorldOption& option : after.options())
    for (const EditItemModel& item : catalogue)
      if (item.key == option.key && !IsStoredValueAccepted(item, option.value))
        refused << StoredValueProblemText(item, option.value);
  if (!refused.isEmpty())
    return done(ActionOutcome::Refused(UserMessage::FromId(text_ids::kConfigInvalid), refused));
  // The text sent is the list's own rendering, checked as a whole after the checks per row.
  const QString text = after.ToSettingsText();
  QString why;
  if (!CheckSendableSettingsText(text, &why)) {
    qWarning() << "The Custom settings are not sent:" << why;
    return done(ActionOutcome::Refused(UserMessage::FromId(text_ids::kConfigEmpty), {why}));
  }
  RunServerAction(
      ServerActionKind::kSettingsPush,
      [this, after, text](Done finish) {
        // Written under the lock, just before the text goes: the file and the server agree.
        if (!after.SaveToFile(local_settings_file())) {
          qWarning() << "The local settings file could not be written:" << local_settings_file();
          // This failure comes after the lock is taken but before any request. Finish sees the
          // action as sent, but a refusal starts no cool-down.
          return finish(
              ActionOutcome::Refused(UserMessage::FromId(text_ids::kLocalSettingsUnwritten)));
        }
        SendRequest(Request(ServiceEndpoint::ConfigUpdate, text), text_ids::kUpdateConfigOk,
                    finish);
      },
      std::move(done));
}

void ServerSession::Rollback(const QString& save_id, Done done) {
  done = Announced(ServerActionKind::kRollback, std::move(done));
  // An empty id is refused before the lock, and the refusal is still announced.
  if (save_id.isEmpty())
    return done(ActionOutcome::Refused(UserMessage::FromId(text_ids::kOpServerFailed),
                                       {QStringLiteral("The save has no id.")}));
  auto run_send = [this, save_id](Done finish) {
    auto request = Request(ServiceEndpoint::SavedGameRollback, save_id);
    const bool started = request->DoJsonRequestAsync<SavedGameResponse>(
        std::make_shared<SavedGameResponse>(),
        BindWeak(this, [this, request, finish](bool ok, std::shared_ptr<SavedGameResponse>) {
          // No body is passed in, because a failure shows the fixed rollback text set below and
          // not the supplier's.
          ActionOutcome outcome = CallOutcome(*request, ok, {}, text_ids::kOpServerSuccess);
          // The supplier's own text is not shown for a rollback: the result text is.
          if (outcome.result == ActionResult::kFailed)
            outcome.message = UserMessage::FromId(text_ids::kOpServerFailed);
          finish(outcome);
        }));
    if (!started) finish(ActionOutcome::Failed(UserMessage::FromId(text_ids::kOpServerFailed)));
  };
  // The rollback restarts the server even when the supplier answers with a failure, so any answer
  // starts the cool-down.
  RunServerAction(ServerActionKind::kRollback, std::move(run_send), std::move(done),
                  /*cool_down_after_any_answer=*/true);
}

void ServerSession::DeleteSaves(Done done) {
  RunServerAction(
      ServerActionKind::kDeletion,
      [this](Done finish) {
        SendRequest(Request(ServiceEndpoint::DeleteOnFile), text_ids::kDeleteSaveSuccess, finish);
      },
      Announced(ServerActionKind::kDeletion, std::move(done)));
}

void ServerSession::Upload(const UploadRequest& upload, Done done) {
  done = Announced(ServerActionKind::kUpload, std::move(done));
  // The last guard, in both faces: the check's own line names the file and why.
  const auto review = ReviewForUpload(upload.save_folder, upload.filter, upload.review);
  // A folder that is not a save folder, or whose check blocks the upload, is refused here and
  // never takes the lock. ReviewForUpload may read the folder again before this point.
  if (const std::optional<ActionOutcome> refused = review->refusal()) return done(*refused);
  int thread = OstlerThread::UI;
  // Progress is delivered to the thread that called Upload; `thread` stays UI unless
  // CurrentIdentifier sets it.
  OstlerThread::CurrentIdentifier(&thread);
  RunServerAction(
      ServerActionKind::kUpload,
      [this, upload, review, thread](Done finish) {
        auto job = std::make_shared<UploadJob>();
        job->save_folder = upload.save_folder;
        job->filter = upload.filter;
        // The job packs this list, taken when sending starts from the review checked before the
        // lock.
        job->checked_files = review->packed_files();
        // The serial as it is when sending starts, not when Upload was called.
        job->token = serial_;
        job->cancel = cancel_;
        // Made here; the IO thread only copies into it and posts it back.
        auto relay = std::make_shared<ProgressRelay>();
        auto deliver = BindWeak(this, [this, relay] {
          // Takes the latest values and clears `posted` under the mutex, then emits outside it, so
          // the IO thread can queue the next delivery while this one emits.
          std::unique_lock lock(relay->mutex);
          relay->posted = false;
          const UploadPhase phase = relay->phase;
          const qint64 done_bytes = relay->done;
          const qint64 total = relay->total;
          lock.unlock();
          // Dropped when no action is running, so a delivery that runs after Finish emits nothing.
          if (busy_) emit uploadProgress(phase, done_bytes, total);
        });
        auto progress = [relay, deliver, thread](UploadPhase phase, qint64 done_bytes,
                                                 qint64 total) {
          std::lock_guard lock(relay->mutex);
          // A stage change is never lost to a later report of the stage before it.
          if (relay->posted && phase < relay->phase) return;
          relay->phase = phase;
          relay->done = done_bytes;
          relay->total = total;
          if (relay->posted) return;
          // `posted` stays false when the post fails, so the next report tries to post again.
          relay->posted = OstlerThread::PostTask(thread, QUILLET_FROM_HERE, deliver);
        };
        // Checked in order: success, an unreadable answer, sent without an answer, a cancel before
        // sending, a packing failure, then anything else.
        auto finished = [finish](const UploadJob& ended) {
          if (ended.result)
            return finish(ActionOutcome::Done(UserMessage::FromId(text_ids::kOpServerSuccess)));
          if (ended.answer_unreadable) return finish(ActionOutcome::AnswerUnreadable());
          if (ended.sent_without_answer)
            return finish(ActionOutcome::NoAnswer(
                UserMessage::FromId(ended.cancelled_after_send ? text_ids::kUploadCancelledAfterSend
                                                               : text_ids::kErrNoAnswer)));
          if (ended.cancelled) {
            ActionOutcome cancelled = ActionOutcome::Cancelled();
            cancelled.message = UserMessage::FromId(text_ids::kUploadCancelled);
            return finish(cancelled);
          }
          // A packing error and the zip-failure text both give the zip-failure message. pack_error
          // is added as a detail even when it is empty.
          if (!ended.pack_error.isEmpty() || ended.error_text == text_ids::kZipFileFailed)
            return finish(ActionOutcome::Failed(UserMessage::FromId(text_ids::kZipFileFailed),
                                                {ended.pack_error}));
          finish(ActionOutcome::Failed(UserMessage::FromId(text_ids::kOpServerFailed)));
        };
        // When the job cannot start, `finish` is called here, so the lock and busy_ are still
        // released through Finish.
        if (!StartUploadJob(job, this, finished, progress)) {
          qWarning() << "The IO thread does not run; the upload cannot start";
          finish(ActionOutcome::Failed(UserMessage::FromId(text_ids::kOpServerFailed)));
        }
      },
      std::move(done));
}

}  // namespace quillet
