/*
 * Sorts the percent into three bands. 85 or more, or an invalid percent, is level 2. 61 to 84 is
 * level 1. 60 or less is level 0. For example, 70 gives the warning icon and kMiddleCpu with 70.
 */
#include "service/server_load.h"

#include "service/text_ids.h"

namespace quillet {

ServerLoad ServerLoadFor(int percent) {
  ServerLoad load;
  if (percent >= 85 || !IsMemoryPercent(percent)) {
    load.level = 2;
    load.icon_file = QStringLiteral("state_error.svg");
    load.argb = 0x52FF5B5B;
    load.message = UserMessage::FromId(text_ids::kHighCpu, percent);
  } else if (percent > 60) {
    load.level = 1;
    load.icon_file = QStringLiteral("state_warning.svg");
    load.argb = 0x47ED9027;
    load.message = UserMessage::FromId(text_ids::kMiddleCpu, percent);
  } else {
    load.icon_file = QStringLiteral("state_normal.svg");
    load.argb = 0x4A34D178;
    load.message = UserMessage::FromId(text_ids::kLowCpu, percent);
  }
  // An invalid percent keeps level 2's icon and colour but shows the failed-reading text instead
  // of a number.
  if (!IsMemoryPercent(percent)) load.message = UserMessage::FromId(text_ids::kGetServerInfoFailed);
  return load;
}

}  // namespace quillet
