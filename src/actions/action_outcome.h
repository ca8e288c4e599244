// What a server action came to, in one type for both faces: done, refused before anything was
// sent (with the reason), failed (with the supplier's or the transport's text), no answer after
// the request went out whole or an answer that could not be read (either way the supplier may
// have acted; the cool-down started), cancelled before anything complete went out, or refused
// inside the restart cool-down (with the time left). The window and quillet-cli only present it.
// Plain value; any thread.
#pragma once

#include "service/user_message.h"

#include <QString>
#include <QStringList>

namespace quillet {

enum class ActionResult {
  kDone,
  kRefused,
  kFailed,
  kNoAnswer,
  // The supplier answered 200, but its answer does not read as the action's reply: it may have
  // carried the action out.
  kAnswerUnreadable,
  kCancelled,
  kCoolingDown,
};

// The server actions a session announces when they end.
enum class ServerActionKind { kRestart, kSettingsPush, kPresetPush, kUpload, kRollback, kDeletion };

struct ActionOutcome {
  ActionResult result = ActionResult::kFailed;
  UserMessage message;      // the text to show
  QStringList details;      // further English lines (the save check's findings, a pack error)
  qint64 seconds_left = 0;  // kCoolingDown: until server actions are allowed again
  // The supplier refused the serial (HTTP 401): it is no longer accepted.
  bool serial_refused = false;

  bool ok() const { return result == ActionResult::kDone; }
  // The request went out whole but no answer tells what happened: it may have been carried out.
  bool may_have_acted() const {
    return result == ActionResult::kNoAnswer || result == ActionResult::kAnswerUnreadable;
  }
  // Nothing reached the supplier: refused, cooling down, or cancelled before sending.
  bool nothing_sent() const {
    return result == ActionResult::kRefused || result == ActionResult::kCoolingDown ||
           result == ActionResult::kCancelled;
  }

  static ActionOutcome Done(UserMessage message);
  static ActionOutcome Refused(UserMessage message, QStringList details = {});
  static ActionOutcome Failed(UserMessage message, QStringList details = {});
  static ActionOutcome NoAnswer(UserMessage message);
  static ActionOutcome AnswerUnreadable();
  static ActionOutcome Cancelled();
  static ActionOutcome CoolingDown(qint64 seconds_left);
};

// A short English name for a result ("done", "refused", ...), for --json and logs.
QString ActionResultName(ActionResult result);
// A short English name for a kind of action ("restart", "settings_push", ...), for --json and logs.
QString ServerActionKindName(ServerActionKind kind);

// "2 min 5 s", "40 s": a wait as the cool-down refusal names it.
QString WaitText(qint64 seconds);

}  // namespace quillet
