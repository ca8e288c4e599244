// The one notifier below the faces: it follows a session's stream of finished actions and takes
// the watch's events, keeps what is worth telling (notify_event.h) and what the owner's switches
// let through (notify_settings.h, read again for each event so that a change made by the other
// face applies at once), and sends it to the desktop's notification service and to the webhook.
// While the owner is looking (the window is the active window) nothing is sent. A channel that
// fails is logged each time and named once, through deliveryFailed(); it never changes or holds
// up the action's own outcome. Lives on the thread that made it (the UI thread or the CLI's main
// thread); its destructor waits a few seconds at most for messages still going out.
#pragma once

#include "notify/desktop_notifications.h"
#include "notify/notify_event.h"
#include "notify/webhook_sender.h"

#include <QObject>

#include <functional>

namespace quillet {

class ServerSession;

class Notifier : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString settings_file;  // NotifySettingsPath() when empty
    ShowMessage show;       // the face's language table, for titles and texts
    // True while the owner is looking at what would be told (the window is active).
    std::function<bool()> attended;
    // Says a channel's failure to the owner (once per channel); also when the notifier is
    // destroyed as its program ends, where no signal could reach a receiver any more.
    std::function<void(const QString& text)> name_failure;
  };

  explicit Notifier(Options options, QObject* parent = nullptr);
  ~Notifier() override;

  // Tells what `session` finishes, as run by `source`.
  void Follow(ServerSession* session, ActionSource source);
  // Sends `event` to both channels when its kind is switched on.
  void Post(const NotifyEvent& event);
  // Sends the test message to the webhook alone; `done` gets whether it arrived, or why not.
  void SendTest(std::function<void(bool ok, const QString& why)> done);

  DesktopNotifications& desktop() { return *desktop_; }
  // The face's texts, for the events it builds itself.
  const ShowMessage& show() const { return options_.show; }

 signals:
  // The owner clicked one of our desktop notifications.
  void clicked();
  // There is no desktop notification service: the face may tell `event` its own way.
  void desktopUnavailable(const quillet::NotifyEvent& event);
  // A channel failed; said once per channel for the notifier's life.
  void deliveryFailed(const QString& text);

 private:
  void NameFailure(bool* named, const QString& text);

  Options options_;
  DesktopNotifications* desktop_;
  WebhookSender webhook_;
  bool webhook_named_ = false;
  bool desktop_named_ = false;
};

}  // namespace quillet
