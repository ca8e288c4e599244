// The server's memory load as the window's status row and the command-line program show it:
// level, icon, colour and text for a percent (anything outside 0..100 stands for a failed
// reading). Pure; any thread.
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

// A load the supplier can really report: 0 to 100.
inline bool IsMemoryPercent(int percent) { return percent >= 0 && percent <= 100; }

ServerLoad ServerLoadFor(int percent);

}  // namespace quillet
