/*
 * Routes notify events to two channels, a webhook and the desktop service. Follow turns each
 * finished action of a session into events. Post drops them while the owner is looking or when
 * their kind is switched off, rereading the settings file on every call, and hands the rest to
 * WebhookSender and DesktopNotifications. Failures from either channel go through NameFailure,
 * which passes on only each channel's first one. The destructor drains both channels with bounded
 * waits, so failures that arrive late are still named.
 */
#include "notify/notifier.h"

#include "actions/server_session.h"
#include "notify/notify_settings.h"
#include "notify/webhook_message.h"

#include <QDebug>

namespace quillet {
namespace {

// How long a program about to end waits for the desktop service's answers and the webhook.
constexpr int kDesktopEndingWaitMs = 3000;
constexpr int kWebhookEndingWaitMs = 5000;

QString WebhookFailureText(const QString& why) {
  return QStringLiteral("The notification webhook failed: %1.").arg(why);
}

QString DesktopFailureText(const QString& why) {
  return QStringLiteral("The desktop notification service failed: %1.").arg(why);
}

}  // namespace

Notifier::Notifier(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), desktop_(new DesktopNotifications(this)) {
  // Forwarded so a face only needs to connect to the Notifier and never to its
  // DesktopNotifications.
  connect(desktop_, &DesktopNotifications::clicked, this, &Notifier::clicked);
}

Notifier::~Notifier() {
  // A program that ends right after an action: what is still going out is waited for (a few
  // seconds at most) and a failure whose answer came too late to be named is named now.
  webhook_.Wait(kWebhookEndingWaitMs);
  if (const QString why = webhook_.TakeUnreportedFailure(); !why.isEmpty())
    NameFailure(&webhook_named_, WebhookFailureText(why));
  // The `done` callbacks of calls still out never run, so this is the only place their failure is
  // logged and named.
  if (const QString why = desktop_->WaitForAnswers(kDesktopEndingWaitMs); !why.isEmpty()) {
    qWarning().noquote() << "Desktop notification not shown:" << why;
    NameFailure(&desktop_named_, DesktopFailureText(why));
  }
}

void Notifier::Follow(ServerSession* session, ActionSource source) {
  connect(session, &ServerSession::actionFinished, this,
          [this, source](ServerActionKind kind, const ActionOutcome& outcome) {
            // ActionEvent gives nothing for a by-hand action that sent nothing. A serial refusal
            // is tested separately, so it is posted even then.
            if (const auto event = ActionEvent(kind, outcome, source, options_.show)) Post(*event);
            if (outcome.serial_refused)
              Post(SerialRefusedEvent(ServerActionKindName(kind), options_.show));
          });
}

void Notifier::Post(const NotifyEvent& event) {
  // Checked before the settings and before the test flag, so nothing at all goes out while the
  // window is active, not even to the webhook.
  if (options_.attended && options_.attended()) return;
  // Reloaded on every event so that a switch or address changed by the other face applies to the
  // very next event. The cost is one file read per event.
  const NotifySettings settings = NotifySettings::Load(options_.settings_file);
  // A test event bypasses the switches. Any other event whose kind is off stops here, for both
  // channels.
  if (!event.test && !settings.IsOn(event.kind)) return;
  // The webhook is sent before the desktop check, so a missing desktop service does not keep the
  // message from the webhook.
  if (!settings.webhook_url.isEmpty()) {
    webhook_.Send(settings.webhook_url, WebhookMessage(event), this,
                  [this](bool ok, const QString& why) {
                    if (ok) return;
                    NameFailure(&webhook_named_, WebhookFailureText(why));
                  });
  }
  // Without a desktop service the face is handed the event to show its own way. The webhook has
  // already been sent by this point.
  if (!desktop_->available()) {
    emit desktopUnavailable(event);
    return;
  }
  desktop_->Show(event, BindWeak(this, [this](bool ok, const QString& why) {
                   if (ok) return;
                   qWarning().noquote() << "Desktop notification not shown:" << why;
                   NameFailure(&desktop_named_, DesktopFailureText(why));
                 }));
}

void Notifier::SendTest(std::function<void(bool ok, const QString& why)> done) {
  const NotifySettings settings = NotifySettings::Load(options_.settings_file);
  // With no address `done` runs at once, on the caller's stack, and nothing is sent.
  if (settings.webhook_url.isEmpty())
    return done(false, QStringLiteral("no webhook is set (notify webhook URL)"));
  // The test goes straight to the webhook, skipping the attended check and the switches that Post
  // applies.
  webhook_.Send(settings.webhook_url, WebhookMessage(TestEvent(options_.show)), this, done);
}

void Notifier::NameFailure(bool* named, const QString& text) {
  // The flag is kept per channel. A channel's second and later failures return here, so
  // deliveryFailed fires at most once per channel over the notifier's life.
  if (*named) return;
  *named = true;
  if (options_.name_failure) options_.name_failure(text);
  emit deliveryFailed(text);
}

}  // namespace quillet
