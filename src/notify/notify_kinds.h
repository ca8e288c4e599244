// The kinds of notification the owner can switch on and off, in one table: each kind's name (as
// `quillet-cli notify on|off` and the settings file spell it), its title's text id in the language
// tables, whether it is on
// until the owner changes it, and its colour in a webhook message. The server actions map onto
// these kinds here, once for both faces. Plain data; any thread.
#pragma once

#include "actions/action_outcome.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillet {

enum class NotifyKind {
  kRestart,
  kSettings,  // a settings push: a preset or the Custom form
  kUpload,
  kRollback,
  kDeletion,
  kLoadHigh,       // the watch saw the load stay above its threshold
  kSerialRefused,  // the supplier no longer accepts the serial
  kPlayers,        // with the game link, the watch saw a player join or leave
};

struct NotifyKindInfo {
  NotifyKind kind;
  const char* name;      // "restart", "load_high", ...
  const char* title_id;  // "res_notify_title_restart", ...
  bool on_by_default;
  quint32 colour;  // 0xRRGGBB
};

// Every kind, in the order `notify show` and the window's panel list them.
const QList<NotifyKindInfo>& NotifyKinds();
const NotifyKindInfo& NotifyKindOf(NotifyKind kind);
// The kind called `name` (as NotifyKindInfo::name spells it), or nothing.
std::optional<NotifyKind> NotifyKindNamed(const QString& name);
// The kind a finished server action is announced as.
NotifyKind NotifyKindOfAction(ServerActionKind action);

}  // namespace quillet
