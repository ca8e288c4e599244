// The server's memory load as the window's status row and the command-line program show it:
// level, icon, colour and text for a percent (101 and above stand for a failed reading). Pure;
// any thread.
#pragma once

#include "service/user_message.h"

#include <QString>

namespace quillet {

inline constexpr int kMissingMemoryPercent = 101;

struct ServerLoad {
  int level = 0;        // 0 low, 1 good, 2 overloaded or unknown
  QString icon_file;    // skin picture drawn in the label's corner
  quint32 argb = 0;     // background and text colour
  UserMessage message;  // the label's text
};

ServerLoad ServerLoadFor(int percent);

}  // namespace quillet
