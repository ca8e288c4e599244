// Sends one message to the owner's webhook: a JSON POST on the blocking pool, with the HTTP
// library's verified TLS and time-outs and at most 15 seconds for the whole message, one attempt
// and never a retry (so no message is ever repeated). The answer comes back on the thread of
// `context`. The URL is never logged whole. A sender made on one thread is used there; its
// destructor waits a few seconds at most for the messages still going out, so that a program ending
// right after an action still delivers them.
#pragma once

#include "notify/outgoing_calls.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quillet {

class WebhookSender {
 public:
  // `ok`: the webhook answered 2xx; else `why` says what went wrong (without the address).
  using Done = std::function<void(bool ok, const QString& why)>;

  WebhookSender();
  ~WebhookSender();
  WebhookSender(const WebhookSender&) = delete;
  WebhookSender& operator=(const WebhookSender&) = delete;

  // Starts the POST; `done` runs on `context`'s thread unless `context` is gone by then.
  void Send(const QString& url, const QByteArray& message, QObject* context, Done done);
  // Waits up to `timeout_ms` for every message still going out; then stops the rest (within a
  // second). True when none was stopped.
  bool Wait(int timeout_ms);
  // Why the last message failed, when its `done` has not run (the program is ending); then
  // forgotten.
  QString TakeUnreportedFailure();

 private:
  OutgoingCalls calls_;
  std::vector<std::weak_ptr<std::atomic<bool>>> stops_;  // each message's stop flag
};

}  // namespace quillet
