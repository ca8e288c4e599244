#include "notify/webhook_sender.h"

#include "base/ostler_thread.h"
#include "net/http_lib.h"

#include <QDebug>

#include <atomic>
#include <string>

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

WebhookSender::WebhookSender() = default;

WebhookSender::~WebhookSender() { Wait(kEndingWaitMs); }

void WebhookSender::Send(const QString& url, const QByteArray& message, QObject* context,
                         Done done) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::erase_if(stops_, [](const auto& flag) { return flag.expired(); });
  stops_.push_back(stop);
  int thread = OstlerThread::UI;
  OstlerThread::CurrentIdentifier(&thread);
  OstlerThread::PostDelayedTask(
      thread, QUILLET_FROM_HERE, [stop] { stop->store(true); }, kMessageLimitMs);
  const auto post = [stop, url = url.toStdString(), body = message.toStdString()] {
    TransferFailure failure = TransferFailure::kNone;
    TransferOptions options;
    options.failure = &failure;
    options.cancel = stop.get();
    options.url_is_secret = true;
    std::string answer;
    const int status = libcurlPost(url, "Content-Type: application/json", body, answer, options);
    OutgoingCalls::Result result;
    result.ok = status >= 200 && status < 300;
    if (result.ok) return result;
    result.why = FailureText(status, failure);
    // Logged here: a program that ends meanwhile never runs the reply.
    qWarning().noquote() << "Webhook message not delivered:" << result.why;
    return result;
  };
  const auto reply = [done](const OutgoingCalls::Result& result) { done(result.ok, result.why); };
  if (!calls_.Start(post, context, reply))
    done(false, QStringLiteral("the message could not be started"));
}

bool WebhookSender::Wait(int timeout_ms) {
  if (calls_.Wait(timeout_ms)) return true;
  for (const auto& flag : stops_)
    if (const auto live = flag.lock()) live->store(true);
  calls_.Wait(kStopWaitMs);
  return false;
}

QString WebhookSender::TakeUnreportedFailure() { return calls_.TakeUnreportedFailure(); }

}  // namespace quillet
