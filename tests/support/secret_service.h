// A private Secret Service for tests: a D-Bus session daemon of its own (its configuration in the
// test's folder, an abstract socket, no service activation) with gnome-keyring-daemon started in
// it, its login keyring created and unlocked with a test password in the test's own data folder.
// Never the user's session bus or keyrings. Test thread only; the destructor stops both
// processes. A test without any store points DBUS_SESSION_BUS_ADDRESS at NoBusAddress().
#pragma once

#include "support/private_session_bus.h"

#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace quillet::test {

class SecretService {
 public:
  // `folder`: a private folder of the test; the bus socket, HOME, XDG_DATA_HOME and
  // XDG_RUNTIME_DIR of the keyring daemon are made under it.
  explicit SecretService(const QString& folder);
  ~SecretService();
  SecretService(const SecretService&) = delete;
  SecretService& operator=(const SecretService&) = delete;

  bool started() const { return keyring_pid_ > 0; }
  QString error() const { return error_; }
  QString bus_address() const;
  // Makes `environment` use this store (and no other session bus).
  void AddTo(QProcessEnvironment* environment) const;
  // Points this process at the store, for code under test that runs in the test process (the
  // window); puts the old value back in the destructor.
  void UseInThisProcess();

  // A session bus address where no bus listens.
  static QString NoBusAddress(const QString& folder);

 private:
  bool Start();

  QString folder_;
  std::unique_ptr<PrivateSessionBus> bus_;
  qint64 keyring_pid_ = 0;
  QString error_;
};

}  // namespace quillet::test
