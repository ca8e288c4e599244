// What is worth a notification, decided once below the faces: a finished server action (with its
// verdict; "may have been carried out" said as such), the watch's load staying high, and the
// serial no longer accepted. Who ran the action matters: what the owner started by hand and that
// sent nothing (refused, cooling down, cancelled) is already in front of them, while whatever the
// watch or a schedule ran is told however it ended. Titles and texts come from the language table
// through the face's `show` (the window's language; quillet-cli's English). Pure; any thread.
#pragma once

#include "actions/action_outcome.h"
#include "notify/notify_kinds.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillet {

// Who ran a server action.
enum class ActionSource { kByHand, kWatch, kSchedule };

struct NotifyEvent {
  NotifyKind kind = NotifyKind::kRestart;
  QString title;  // one line: "Restart by the watch: done"
  QString text;   // the outcome's own message
  bool failed = false;
  bool test = false;  // `notify test`: sent whatever the switches say
};

// Turns a message into text (the face's language table).
using ShowMessage = std::function<QString(const UserMessage& message)>;

// The event for a finished action, or nothing when it is not worth one.
std::optional<NotifyEvent> ActionEvent(ServerActionKind action, const ActionOutcome& outcome,
                                       ActionSource source, const ShowMessage& show);
// A server action run by `source` that could not start; `why` says why.
NotifyEvent NotStartedEvent(ServerActionKind action, ActionSource source, const QString& why,
                            const ShowMessage& show);
// The watch saw the load above `threshold` % for `checks` checks in a row.
NotifyEvent LoadHighEvent(int threshold, int checks, const QString& then, const ShowMessage& show);
// The supplier refused the serial (`during` names what was being done).
NotifyEvent SerialRefusedEvent(const QString& during, const ShowMessage& show);
// With the game link: `who` joined the game, or left it.
NotifyEvent PlayerEvent(const QString& who, bool joined, const ShowMessage& show);
// The message `notify test` sends.
NotifyEvent TestEvent(const ShowMessage& show);

}  // namespace quillet
