/*
 * Process and thread ids from GetCurrentProcessId and GetCurrentThreadId, widened to qint64.
 */
#include "base/process_ids.h"

#include <windows.h>

namespace quillet {

qint64 CurrentProcessId() { return static_cast<qint64>(GetCurrentProcessId()); }

qint64 CurrentThreadId() { return static_cast<qint64>(GetCurrentThreadId()); }

}  // namespace quillet
