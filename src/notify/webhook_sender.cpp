#include "notify/webhook_sender.h"

#include "base/ostler_thread.h"
#include "net/http_lib.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace quillet {
namespace {

// How long a program that ends waits for its messages before stopping them.
constexpr int kEndingWaitMs = 5000;
// A stopped transfer ends within a second.
constexpr int kStopWaitMs = 1500;
// A message that has not gone out and been answered by then is stopped: the owner's care must not
// wait on a slow chat service.
constexpr int kMessageLimitMs = 15000;

QString FailureText(int status, TransferFailure failure) {
  if (status != 0) return QStringLiteral("the webhook answered HTTP %1").arg(status);
  switch (failure) {
    case TransferFailure::kStalled:
    case TransferFailure::kNoAnswerInTime:
      return QStringLiteral("the webhook did not answer in time");
    case TransferFailure::kStopped:
      return QStringLiteral("the webhook did not take the message within %1 s")
          .arg(kMessageLimitMs / 1000);
    default:
      return QStringLiteral("the webhook could not be reached (connection or certificate)");
  }
}

}  // namespace

struct WebhookSender::Shared {
  std::mutex mutex;
  std::condition_variable idle;
  int out = 0;
  QString unreported;                                   // a failure whose reply has not run
  std::vector<std::weak_ptr<std::atomic<bool>>> stops;  // each message's stop flag
};

WebhookSender::WebhookSender() : shared_(std::make_shared<Shared>()) {}

WebhookSender::~WebhookSender() { Wait(kEndingWaitMs); }

void WebhookSender::Send(const QString& url, const QByteArray& message, QObject* context,
                         Done done) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->out;
    std::erase_if(shared_->stops, [](const auto& flag) { return flag.expired(); });
    shared_->stops.push_back(stop);
  }
  auto shared = shared_;
  int thread = OstlerThread::UI;
  OstlerThread::CurrentIdentifier(&thread);
  OstlerThread::PostDelayedTask(
      thread, QUILLET_FROM_HERE, [stop] { stop->store(true); }, kMessageLimitMs);
  // Checked and run back on this thread: nothing once `context` is gone.
  auto reply = BindWeak(context, [done, shared](bool ok, const QString& why) {
    if (!ok) {
      std::lock_guard lock(shared->mutex);
      shared->unreported.clear();
    }
    done(ok, why);
  });
  const bool posted = OstlerThread::PostPoolTask(QUILLET_FROM_HERE, [shared, stop, thread, reply,
                                                                     url = url.toStdString(),
                                                                     body = message.toStdString()] {
    TransferFailure failure = TransferFailure::kNone;
    TransferOptions options;
    options.failure = &failure;
    options.cancel = stop.get();
    options.url_is_secret = true;
    std::string answer;
    const int status = libcurlPost(url, "Content-Type: application/json", body, answer, options);
    const bool ok = status >= 200 && status < 300;
    const QString why = ok ? QString() : FailureText(status, failure);
    // Logged here: a program that ends meanwhile never runs the reply.
    if (!ok) qWarning().noquote() << "Webhook message not delivered:" << why;
    {
      std::lock_guard lock(shared->mutex);
      if (!ok) shared->unreported = why;
    }
    OstlerThread::PostTask(thread, QUILLET_FROM_HERE,
                           [reply, ok, why]() mutable { reply(ok, why); });
    std::lock_guard lock(shared->mutex);
    --shared->out;
    shared->idle.notify_all();
  });
  if (posted) return;
  {
    std::lock_guard lock(shared_->mutex);
    --shared_->out;
  }
  done(false, QStringLiteral("the message could not be started"));
}

bool WebhookSender::Wait(int timeout_ms) {
  std::unique_lock lock(shared_->mutex);
  if (shared_->idle.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [this] { return shared_->out == 0; }))
    return true;
  for (const auto& flag : shared_->stops)
    if (const auto live = flag.lock()) live->store(true);
  shared_->idle.wait_for(lock, std::chrono::milliseconds(kStopWaitMs),
                         [this] { return shared_->out == 0; });
  return false;
}

}  // namespace quillet

namespace quillet {

QString WebhookSender::TakeUnreportedFailure() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->unreported, QString());
}

}  // namespace quillet
