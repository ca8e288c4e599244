// The running process's id and the calling thread's id as the system numbers them (the kernel's
// thread id on Linux, GetCurrentThreadId on Windows), for log records. Any thread.
#pragma once

#include <QtGlobal>

namespace quillet {

qint64 CurrentProcessId();
qint64 CurrentThreadId();

}  // namespace quillet
