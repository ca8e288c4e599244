/*
 * Process id from getpid and kernel thread id from gettid, widened to qint64.
 */
#include "base/process_ids.h"

#include <unistd.h>

namespace quillet {

qint64 CurrentProcessId() { return static_cast<qint64>(::getpid()); }

qint64 CurrentThreadId() { return static_cast<qint64>(::gettid()); }

}  // namespace quillet
