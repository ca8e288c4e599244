// quillet-cli's notification commands: notify webhook (store the webhook address, owner-only; "-"
// reads it unseen from a prompt or standard input), notify forget-webhook, notify test (one test
// message to the webhook), notify show (the address masked, the desktop service, every switch)
// and notify on|off KIND. None calls the supplier. Main thread.
#include "cli/command_table.h"
#include "notify/desktop_notifications.h"
#include "notify/notifier.h"
#include "notify/notify_settings.h"

#include <QJsonObject>

namespace quillet::cli {
namespace {

QString KindNames() {
  QStringList names;
  for (const NotifyKindInfo& info : NotifyKinds()) names << QLatin1String(info.name);
  return names.join(QStringLiteral(", "));
}

// Loads, changes and saves the settings; finishes `context` with `done_text` or the error.
void ChangeSettings(CommandContext* context, const std::function<void(NotifySettings*)>& change,
                    const QString& done_text) {
  // Loads the stored settings first, so that `change` alters only what it sets and every other
  // value is saved back unchanged. Save's reason is put into the failure text, and nothing is
  // finished twice.
  NotifySettings settings = NotifySettings::Load();
  change(&settings);
  QString why;
  if (!settings.Save(&why))
    return context->Finish(Outcome(
        kExitFailed, QStringLiteral("The notification settings cannot be saved: %1").arg(why)));
  context->Finish(Outcome(kExitOk, done_text));
}

// The first argument is trimmed. "-" switches to ReadSecretLine. A refused address leaves the
// stored settings untouched and ends with kExitUsage. The reply shows only MaskedWebhookUrl, never
// the full address.
void RunWebhook(CommandContext* context) {
  QString url = context->arguments().value(0).trimmed();
  QStringList notes;
  if (url == QLatin1String("-")) {
    if (!ReadSecretLine(QStringLiteral("Webhook address: "), &url))
      return context->Finish(Outcome(kExitUsage, QStringLiteral("No webhook address was given.")));
    // The typed or piped line is trimmed again, because spaces around it would otherwise reach
    // IsAcceptableWebhookUrl and be stored.
    url = url.trimmed();
  } else {
    notes << QStringLiteral(
        "Note: an address on the command line can be seen by other users of this computer (ps); "
        "give - to type it unseen or pipe it in.");
  }
  QString why;
  // Validation comes before Load, so a bad address never touches the settings file; `why` carries
  // the reason into the usage outcome.
  if (!IsAcceptableWebhookUrl(url, &why)) return context->Finish(Outcome(kExitUsage, why));
  NotifySettings settings = NotifySettings::Load();
  settings.webhook_url = url;
  if (!settings.Save(&why))
    return context->Finish(
        Outcome(kExitFailed, QStringLiteral("The webhook address cannot be saved: %1").arg(why)));
  CommandOutcome outcome =
      Outcome(kExitOk, QStringLiteral("Notifications go to the webhook %1 (send one with "
                                      "notify test).")
                           .arg(MaskedWebhookUrl(url)));
  // Each collected note goes on its own line after the success text. The command-line warning
  // therefore appears only when the address was actually saved.
  for (const QString& note : notes) outcome.message += QLatin1Char('\n') + note;
  context->Finish(outcome);
}

// Clears only the address. The on/off switches stay as they were because ChangeSettings saves the
// loaded settings.
void RunForgetWebhook(CommandContext* context) {
  ChangeSettings(
      context, [](NotifySettings* settings) { settings->webhook_url.clear(); },
      QStringLiteral("No webhook is set any more."));
}

// The command stays open until SendTest calls back. The callback alone finishes `context`, with
// kExitFailed and the reason, or kExitOk.
void RunTest(CommandContext* context) {
  Notifier::Options options;
  options.show = [](const UserMessage& message) { return Show(message); };  // English
  auto* notifier = new Notifier(options, context);
  notifier->SendTest([context](bool ok, const QString& why) {
    if (!ok)
      return context->Finish(
          Outcome(kExitFailed, QStringLiteral("The test message was not delivered: %1.").arg(why)));
    context->Finish(Outcome(kExitOk, QStringLiteral("The webhook took the test message.")));
  });
}

// Fills both the human lines and the JSON data. With no webhook, the lines say "none" while the
// data holds the empty masked string.
void RunShow(CommandContext* context) {
  const NotifySettings settings = NotifySettings::Load();
  CommandOutcome outcome = Outcome(kExitOk, QString());
  const QString masked = MaskedWebhookUrl(settings.webhook_url);
  // A DesktopNotifications object is built here only to ask whether the desktop service is
  // available.
  DesktopNotifications desktop;
  const bool desktop_available = desktop.available();
  outcome.lines
      << QStringLiteral("webhook: %1").arg(masked.isEmpty() ? QStringLiteral("none") : masked)
      << QStringLiteral("desktop notifications: %1")
             .arg(desktop_available ? QStringLiteral("available")
                                    : QStringLiteral("no service in this session"));
  QJsonObject switches;
  for (const NotifyKindInfo& info : NotifyKinds()) {
    const bool on = settings.IsOn(info.kind);
    // The name is left-aligned in 16 columns. For example, a kind named "done" prints as "done"
    // plus 12 spaces, then two spaces, then "on" or "off".
    outcome.lines << QStringLiteral("%1  %2")
                         .arg(QLatin1String(info.name), -16)
                         .arg(on ? QStringLiteral("on") : QStringLiteral("off"));
    switches.insert(QLatin1String(info.name), on);
  }
  outcome.data.insert(QStringLiteral("webhook"), masked);
  outcome.data.insert(QStringLiteral("desktop_available"), desktop_available);
  outcome.data.insert(QStringLiteral("switches"), switches);
  context->Finish(outcome);
}

// An unknown name ends with kExitUsage and the full list from KindNames. A known one is echoed in
// the reply as typed.
void RunSwitch(CommandContext* context, bool on) {
  const QString name = context->arguments().value(0);
  const std::optional<NotifyKind> kind = NotifyKindNamed(name);
  if (!kind)
    return context->Finish(
        Outcome(kExitUsage, QStringLiteral("\"%1\" is not a kind of notification: %2.")
                                .arg(PlainText(name), KindNames())));
  // Capturing by reference is enough here, because ChangeSettings runs the lambda before it
  // returns.
  ChangeSettings(
      context, [&](NotifySettings* settings) { settings->SetOn(*kind, on); },
      QStringLiteral("Notifications of %1 are %2.")
          .arg(name, on ? QStringLiteral("on") : QStringLiteral("off")));
}

}  // namespace

QList<CliCommand> NotifyCommands() {
  QList<CliCommand> commands = {
      {"notify", "webhook", "URL|-", 1, std::nullopt,
       "send notifications to this chat webhook (https; - reads it unseen)", &RunWebhook},
      {"notify", "forget-webhook", "", 0, std::nullopt, "stop sending to the webhook",
       &RunForgetWebhook},
      {"notify", "test", "", 0, std::nullopt, "send a test message to the webhook", &RunTest},
      {"notify", "show", "", 0, std::nullopt,
       "show the webhook (masked), the desktop service and every switch", &RunShow},
      {"notify", "on", "KIND", 1, std::nullopt, "notify of this kind of event",
       [](CommandContext* context) { RunSwitch(context, true); }},
      {"notify", "off", "KIND", 1, std::nullopt, "do not notify of this kind of event",
       [](CommandContext* context) { RunSwitch(context, false); }},
  };
  // Every notify entry is marked as not needing the serial.
  for (CliCommand& command : commands) command.needs_serial = false;
  return commands;
}

}  // namespace quillet::cli
