// Text ids of the server actions' outcomes; each is looked up in the current language table.
// Constants; any thread.
#pragma once

#include "saves/save_text_ids.h"
#include "service/text_ids.h"

namespace quillet::text_ids {

inline constexpr char kUpdateConfigOk[] = "res_update_config_ok";
inline constexpr char kPresetUnreadable[] = "res_preset_unreadable";
inline constexpr char kConfigEmpty[] = "res_config_empty";
inline constexpr char kConfigInvalid[] = "res_config_invalid";
inline constexpr char kLocalSettingsUnwritten[] = "res_local_settings_unwritten";
// Nothing went out.
inline constexpr char kActionCancelled[] = "res_action_cancelled";
// The request went out whole before the cancel: the supplier may have acted.
inline constexpr char kCancelledAfterSend[] = "res_cancelled_after_send";
// A 200 whose body is not the action's reply: the supplier may have acted.
inline constexpr char kAnswerUnreadable[] = "res_answer_unreadable";
inline constexpr char kUploadCancelled[] = "res_upload_cancelled";
inline constexpr char kUploadCancelledAfterSend[] = "res_upload_cancelled_after_send";
// Another of our programs holds the action lock: "%ls" is what it is doing.
inline constexpr char kActionLocked[] = "res_action_locked";
inline constexpr char kActionLockUnavailable[] = "res_action_lock_unavailable";
inline constexpr char kActionRunning[] = "res_action_running";

}  // namespace quillet::text_ids
