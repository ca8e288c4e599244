// Test fixture for the game API emulator (tools/game-api-emulator): starts the real emulator
// process on 127.0.0.1, port 0; sets the game's admin password, players and build through the
// emulator's control API (never on its command line); injects faults (slow, refused, dropped)
// per endpoint; and reads back the journal of the game API requests it received, in order.
//
// Use one object per test, from the test's own thread. The object owns the process: the
// destructor stops it. A typical test:
//
//   quillet::test::GameApiEmulator game;
//   ASSERT_TRUE(game.started()) << game.error().toStdString();
//   game.SetPassword("pw-123");
//   game.Join("Ann", "steam_76561198000000001");   // still loading
//   game.SetFault("save", quillet::test::Fault::Body(500, "save failed"));
//   ... point the program at game.address() ("127.0.0.1:PORT") ...
//   EXPECT_EQ(game.EndpointsCalled(), QStringList({"announce", "announce", "save"}));
#pragma once

#include "support/supplier_emulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace quillet::test {

// One game API request as the emulator received it.
struct GameJournalEntry {
  QString method;
  QString endpoint;  // the name after /v1/api/
  int status = 0;    // 0 when the connection was dropped
  bool authorized = false;
  QJsonObject body;  // the JSON body, empty when there was none
};

class GameApiEmulator {
 public:
  GameApiEmulator();
  ~GameApiEmulator();
  GameApiEmulator(const GameApiEmulator&) = delete;
  GameApiEmulator& operator=(const GameApiEmulator&) = delete;

  bool started() const { return port_ > 0; }
  QString error() const { return error_; }
  int port() const { return port_; }
  // "127.0.0.1:PORT", as the owner gives it to "game link".
  QString address() const;
  static QString EmulatorPath();

  // Control API; each returns false (and adds a test failure) when the emulator refused.
  bool SetPassword(const QString& password);
  bool SetState(const QJsonObject& changes);
  // A player joins and is still loading (playerId all zeros) until Loaded.
  bool Join(const QString& name, const QString& user_id, int level = 1);
  bool Loaded(const QString& user_id);
  bool Leave(const QString& user_id);
  bool SetFault(const QString& endpoint, const Fault& fault);
  bool ClearFaults();
  // Stops the emulator: nothing answers on its port any more.
  void Stop();

  QList<GameJournalEntry> Journal() const;
  // The endpoint names of the journal, in order, leaving out GET readings when `posts_only`.
  QStringList EndpointsCalled(bool posts_only = true) const;
  // The game's state: the control fields plus "announcements", "saves", "stopped".
  QJsonObject State() const;

 private:
  bool Control(const char* method, const QString& path, const QJsonObject& body,
               QJsonObject* reply) const;

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString error_;
};

}  // namespace quillet::test
