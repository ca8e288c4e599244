// Calls that go out on the blocking pool and answer on the thread that started them (a webhook
// message, a desktop notification). They are counted, so that a program about to end can wait for
// them, and the failure of one whose answer can no longer run (the program is ending) is kept for
// its owner to name. Nothing of a call is left to another thread to destroy but plain values: a
// call runs to its end on the pool, and its answer comes back as a posted task.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace quillet {

class OutgoingCalls {
 public:
  struct Result {
    bool ok = false;
    QString why;     // what went wrong, when not ok
    QVariant value;  // what the peer answered, when ok and it matters
  };
  using Call = std::function<Result()>;
  using Reply = std::function<void(const Result&)>;

  OutgoingCalls();
  ~OutgoingCalls();
  OutgoingCalls(const OutgoingCalls&) = delete;
  OutgoingCalls& operator=(const OutgoingCalls&) = delete;

  // Runs `call` on the pool; `reply` runs on this thread unless `context` is gone by then. False,
  // with nothing run, when the pool takes no more work.
  bool Start(Call call, QObject* context, Reply reply);
  // Waits at most `timeout_ms` until no call is out; true when none is.
  bool Wait(int timeout_ms);
  // Why a call failed whose reply has not run; then forgotten.
  QString TakeUnreportedFailure();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quillet
