// A D-Bus session daemon of a test's own: its configuration in the test's folder, listening on an
// abstract socket (a socket file would have to fit a socket address wherever the checkout is;
// EXTERNAL authentication still admits only this user), activating nothing. Never the user's
// session bus. The services under test (a keyring, a fake notification service) are started on
// it. Test thread only; the destructor stops the daemon and puts back what UseInThisProcess
// changed.
//
//   quillet::test::PrivateSessionBus bus(dir.path());
//   ASSERT_TRUE(bus.started()) << bus.error().toStdString();
//   environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
//   qint64 pid = bus.WaitForName("org.freedesktop.secrets", 20000);
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace quillet::test {

class PrivateSessionBus {
 public:
  // Writes `config_name` into `folder` and starts the daemon with it.
  PrivateSessionBus(const QString& folder, const QString& config_name);
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool started() const { return pid_ > 0; }
  QString error() const { return error_; }
  QString address() const { return address_; }
  // Makes `environment` use this bus (and no other).
  void AddTo(QProcessEnvironment* environment) const;
  // Points this process at the bus, for code under test that runs in the test process.
  void UseInThisProcess();

  // Waits up to `timeout_ms` for `name` to have an owner on the bus: the owner's process id, or 0.
  qint64 WaitForName(const QString& name, int timeout_ms) const;

 private:
  QString address_;
  qint64 pid_ = 0;
  QString error_;
  bool changed_process_ = false;
  QByteArray old_address_;
};

}  // namespace quillet::test
