// A private desktop notification service for tests: a D-Bus session daemon of its own (an
// abstract socket, no service activation) with the fake service (fake_notification_service_main)
// on it, which records every Notify call. Never the user's session bus. Test thread only; the
// destructor stops both processes.
//
//   quillet::test::NotificationService desktop(dir.path());
//   ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
//   desktop.AddTo(&environment);              // a program under test uses it
//   ASSERT_TRUE(desktop.WaitForCalls(1));
//   EXPECT_EQ(desktop.Calls()[0]["app_name"], "quillet");
#pragma once

#include "support/private_session_bus.h"

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QProcess;

namespace quillet::test {

class NotificationService {
 public:
  // How the service answers each Notify call, after recording it.
  enum class Answer { kId, kError, kLateError };
  explicit NotificationService(const QString& folder, Answer answer = Answer::kId);
  ~NotificationService();
  NotificationService(const NotificationService&) = delete;
  NotificationService& operator=(const NotificationService&) = delete;

  bool started() const { return started_; }
  QString error() const { return error_; }
  QString bus_address() const;
  void AddTo(QProcessEnvironment* environment) const;
  // Points this process at the bus (the window under test); the old value comes back in the
  // destructor.
  void UseInThisProcess();

  // Every Notify call received so far, oldest first.
  QList<QJsonObject> Calls() const;
  bool WaitForCalls(int count) const;
  // Makes the service report a click on notification `id` (ids count from 1).
  bool Click(uint id) const;

 private:
  QString folder_;
  QString record_;
  std::unique_ptr<PrivateSessionBus> bus_;
  std::unique_ptr<QProcess> service_;
  bool started_ = false;
  QString error_;
};

}  // namespace quillet::test
