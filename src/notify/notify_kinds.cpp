/*
 * Keeps the table of notification kinds as a function-local static built on first use; its order
 * is the listing order. Kinds are looked up in it by value and by name, and NotifyKindOfAction
 * maps server actions onto kinds, folding both kinds of settings push into one.
 */
#include "notify/notify_kinds.h"

namespace quillet {

const QList<NotifyKindInfo>& NotifyKinds() {
  // There is one entry per NotifyKind value. kPlayers is the only kind that is off until the owner
  // turns it on.
  static const QList<NotifyKindInfo> kinds = {
      {NotifyKind::kRestart, "restart", "res_notify_title_restart", true, 0x3498DB},
      {NotifyKind::kSettings, "settings", "res_notify_title_settings", true, 0x9B59B6},
      {NotifyKind::kUpload, "upload", "res_notify_title_upload", true, 0x1ABC9C},
      {NotifyKind::kRollback, "rollback", "res_notify_title_rollback", true, 0xE67E22},
      {NotifyKind::kDeletion, "deletion", "res_notify_title_deletion", true, 0xE74C3C},
      {NotifyKind::kLoadHigh, "load_high", "res_notify_title_load_high", true, 0xED9027},
      {NotifyKind::kSerialRefused, "serial_refused", "res_notify_title_serial_refused", true,
       0xFF5B5B},
      {NotifyKind::kPlayers, "players", "res_notify_players", false, 0x34D178},
  };
  return kinds;
}

const NotifyKindInfo& NotifyKindOf(NotifyKind kind) {
  for (const NotifyKindInfo& info : NotifyKinds())
    if (info.kind == kind) return info;
  // Every enumerator has a row, so this is reached only for a value outside the enum. Such a value
  // gets the first row, restart, rather than an error.
  return NotifyKinds().front();
}

std::optional<NotifyKind> NotifyKindNamed(const QString& name) {
  for (const NotifyKindInfo& info : NotifyKinds())
    if (name == QLatin1String(info.name)) return info.kind;
  return std::nullopt;
}

NotifyKind NotifyKindOfAction(ServerActionKind action) {
  switch (action) {
    case ServerActionKind::kRestart:
      return NotifyKind::kRestart;
    case ServerActionKind::kSettingsPush:
    case ServerActionKind::kPresetPush:
      return NotifyKind::kSettings;
    case ServerActionKind::kUpload:
      return NotifyKind::kUpload;
    case ServerActionKind::kRollback:
      return NotifyKind::kRollback;
    case ServerActionKind::kDeletion:
      return NotifyKind::kDeletion;
  }
  // Reached only for a value outside ServerActionKind, which is announced as a restart.
  return NotifyKind::kRestart;
}

}  // namespace quillet
