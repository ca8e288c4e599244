/*
 * Runs calls on the blocking pool, keeping their count and a failure in one Shared block under one
 * mutex. Start raises the count. The pool task keeps a failure, posts the answer back to the
 * starting thread, then lowers the count and wakes Wait. A kept failure stays until a reply runs
 * or TakeUnreportedFailure takes it.
 */
#include "notify/outgoing_calls.h"

#include "base/ostler_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace quillet {

struct OutgoingCalls::Shared {
  std::mutex mutex;
  std::condition_variable idle;
  int out = 0;
  QString unreported;  // a failure whose reply has not run
};

OutgoingCalls::OutgoingCalls() : shared_(std::make_shared<Shared>()) {}

OutgoingCalls::~OutgoingCalls() = default;

bool OutgoingCalls::Start(Call call, QObject* context, Reply reply) {
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->out;
  }
  // The pool task holds its own reference, so the Shared block outlives this object while calls
  // still run.
  auto shared = shared_;
  int thread = OstlerThread::UI;
  OstlerThread::CurrentIdentifier(&thread);
  // Checked and run back on this thread: nothing once `context` is gone.
  auto answer = BindWeak(context, [shared, reply = std::move(reply)](const Result& result) {
    if (!result.ok) {
      std::lock_guard lock(shared->mutex);
      shared->unreported.clear();
    }
    reply(result);
  });
  const bool posted = OstlerThread::PostPoolTask(
      QUILLET_FROM_HERE, [shared, thread, call = std::move(call), answer]() mutable {
        const Result result = call();
        if (!result.ok) {
          std::lock_guard lock(shared->mutex);
          // Kept before the answer is posted, so the reply that runs later finds it there to
          // clear; only the first failure is kept.
          if (shared->unreported.isEmpty()) shared->unreported = result.why;
        }
        OstlerThread::PostTask(thread, QUILLET_FROM_HERE,
                               [answer, result]() mutable { answer(result); });
        std::lock_guard lock(shared->mutex);
        --shared->out;
        shared->idle.notify_all();
      });
  if (posted) return true;
  // The pool refused the task: the count is undone, or Wait would never see zero.
  std::lock_guard lock(shared_->mutex);
  --shared_->out;
  return false;
}

bool OutgoingCalls::Wait(int timeout_ms) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [this] { return shared_->out == 0; });
}

QString OutgoingCalls::TakeUnreportedFailure() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->unreported, QString());
}

}  // namespace quillet
