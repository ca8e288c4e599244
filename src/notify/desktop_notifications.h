// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the user's session bus): each shows the program's name
// ("quillet") and its desktop entry's icon ("io.github.quillet.Quillet"), and carries a default
// action, so that a click on it is reported by clicked() (the window comes to the front). Where no
// session bus or no service is there, available() is false and nothing is sent. Lives on the thread
// that made it (the UI thread or the CLI's main thread); calls are asynchronous with a short
// time-out.
#pragma once

#include "notify/notify_event.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace quillet {

class DesktopNotifications : public QObject {
  Q_OBJECT
 public:
  // `ok`: the service took it; else `why` says what went wrong.
  using Done = std::function<void(bool ok, const QString& why)>;

  explicit DesktopNotifications(QObject* parent = nullptr);
  ~DesktopNotifications() override;

  // A service owns the name on the session bus, or the bus can start one.
  bool available();
  // Shows `event`; `done` runs on this thread once the service answered (or did not).
  void Show(const NotifyEvent& event, Done done);
  // Waits at most `timeout_ms` for the answers of the calls still out (a program about to end);
  // their `done` never runs. The first error among them, if any.
  QString WaitForAnswers(int timeout_ms);

 signals:
  // The owner clicked one of our notifications.
  void clicked();

 private slots:
  void OnActionInvoked(uint id, const QString& action);

 private:
  struct Bus;
  std::unique_ptr<Bus> bus_;
};

}  // namespace quillet
