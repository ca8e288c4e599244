// quillet-cli against a supplier emulator that answers late: an action whose answer comes after
// longer than the stall limit succeeds and says on standard error that it is still waiting; an
// answer later than its own wait fails with the text that says the action may have been carried
// out. Limits come from a config file of the test's own, small so that the cases stay quick.
// Test thread only.
#include "support/cli_run.h"
#include "support/supplier_emulator.h"

#include "support/bounded_wait.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::Fault;
using test::RunCli;
using test::SupplierEmulator;

const QString kStillWaiting = QStringLiteral("Still waiting for the supplier's answer...");
const QString kNoAnswer = QStringLiteral("The supplier did not answer in time.");
const QString kRestarting = QStringLiteral("The server is currently restarting.");
const QString kMayHaveActed =
    QStringLiteral("Stopped after the request was sent: it may have been carried out.");

class SlowAnswerCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
  }

  // Nothing may stop moving for 1 s and the notice comes after 1 s; the answer waits are given.
  void WriteConfig(int answer_wait_seconds, int action_answer_wait_seconds) {
    QFile file(ConfigPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[http]\nstall_timeout_seconds=1\nanswer_notice_seconds=1\n"
                              "answer_wait_seconds=%1\naction_answer_wait_seconds=%2\n")
                   .arg(answer_wait_seconds)
                   .arg(action_answer_wait_seconds)
                   .toUtf8());
  }

  QString ConfigPath() const { return home_.filePath(QStringLiteral("slow.conf")); }

  // A world save folder: Level.sav and one player.
  QString MakeWorld() {
    const QString world = home_.filePath(QStringLiteral("world"));
    EXPECT_TRUE(QDir().mkpath(world + QStringLiteral("/Players")));
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("/Level.sav"), QByteArray(200000, 'L')},
          std::pair{QStringLiteral("/Players/0001.sav"), QByteArray("player")}}) {
      QFile file(world + name);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    return world;
  }

  // Each run in `folder` (config, state and cache folders of its own), so that no run finds a
  // restart that an earlier one recorded.
  CliRun Cli(QStringList arguments, const QString& folder) {
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    QProcessEnvironment environment = CliEnvironment(folder, emulator_.serial());
    environment.insert(QStringLiteral("QUILLET_CONFIG"), ConfigPath());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/cache"));
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment);
  }

  QTemporaryDir home_;
  SupplierEmulator emulator_;
};

TEST_F(SlowAnswerCli, ActionsAnsweredAfterTheStallLimitSucceedAndSayTheyWait) {
  struct Case {
    const char* endpoint;
    QStringList arguments;
    QString success;
    const char* counter;  // the emulator's count of this action
  };
  const QString world = MakeWorld();
  const Case cases[] = {
      {"ServerReboot",
       {QStringLiteral("restart")},
       QStringLiteral("Server restart successful. Please try to reconnect in 5-10 minutes."),
       "reboots"},
      {"DeleteOnFile",
       {QStringLiteral("saves"), QStringLiteral("delete")},
       QStringLiteral("Archive deleted successfully"),
       "deletes"},
      {"SavedGameRollback",
       {QStringLiteral("saves"), QStringLiteral("rollback"), QStringLiteral("--index=1")},
       QStringLiteral("Successful, server restart is expected to take 5~10 minutes"),
       "rollbacks"},
      {"SavedGameCover",
       {QStringLiteral("saves"), QStringLiteral("upload"), world},
       QStringLiteral("Successful, server restart is expected to take 5~10 minutes"),
       "uploads"},
  };
  WriteConfig(20, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    ASSERT_TRUE(emulator_.Reset());
    ASSERT_TRUE(emulator_.SetFault(QString::fromLatin1(c.endpoint), Fault::Delay(3000)));
    QTemporaryDir folder;
    const CliRun run = Cli(QStringList{QStringLiteral("--yes")} + c.arguments, folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), c.success);
    EXPECT_EQ(run.err.count(kStillWaiting), 1) << run.err.toStdString();
    const QJsonValue count = emulator_.State().value(QString::fromLatin1(c.counter));
    EXPECT_EQ(count.isArray() ? count.toArray().size() : count.toInt(), 1);
  }

  // An answer that comes at once brings no notice.
  ASSERT_TRUE(emulator_.Reset());
  QTemporaryDir folder;
  const CliRun quick = Cli({QStringLiteral("--yes"), QStringLiteral("restart")}, folder.path());
  EXPECT_EQ(quick.exit_code, 0) << quick.err.toStdString();
  EXPECT_FALSE(quick.err.contains(kStillWaiting)) << quick.err.toStdString();
}

TEST_F(SlowAnswerCli, AnAnswerLaterThanItsOwnWaitFailsWithItsOwnText) {
  struct Case {
    const char* name;
    int answer_wait_seconds;
    int action_answer_wait_seconds;
    const char* endpoint;
    QStringList arguments;
  };
  const Case cases[] = {
      {"restart", 30, 1, "ServerReboot", {QStringLiteral("--yes"), QStringLiteral("restart")}},
      {"login", 1, 30, "TokenVerify", {QStringLiteral("login")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.answer_wait_seconds, c.action_answer_wait_seconds);
    ASSERT_TRUE(emulator_.Reset());
    ASSERT_TRUE(emulator_.SetFault(QString::fromLatin1(c.endpoint), Fault::Delay(4000)));
    QTemporaryDir folder;
    const CliRun run = Cli(c.arguments, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.contains(kNoAnswer)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    if (QLatin1String(c.endpoint) == QLatin1String("ServerReboot")) {
      // The restart went out whole, so the supplier may have acted: the cool-down holds.
      const CliRun again = Cli(c.arguments, folder.path());
      EXPECT_EQ(again.exit_code, 1);
      EXPECT_TRUE(again.err.contains(kRestarting)) << again.err.toStdString();
    }
  }

  // A malformed wait is a warning, and the default (minutes) holds: the late restart succeeds.
  QFile file(ConfigPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[http]\nstall_timeout_seconds=1\naction_answer_wait_seconds=soon\n");
  file.close();
  ASSERT_TRUE(emulator_.Reset());
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerReboot"), Fault::Delay(3000)));
  QTemporaryDir folder;
  const CliRun run = Cli({QStringLiteral("--yes"), QStringLiteral("restart")}, folder.path());
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_EQ(emulator_.State().value(QStringLiteral("reboots")).toInt(), 1);
}

// Ctrl+C or SIGTERM while the answer is awaited: the request went out whole, so the supplier may
// carry it out. The program says so, records the cool-down and ends with 130; the next restart
// is refused. Before the request leaves (inside the cool-down, here) nothing is sent at all.
TEST_F(SlowAnswerCli, AnInterruptAfterTheRequestLeftSaysItMayHaveBeenCarriedOut) {
  WriteConfig(30, 60);
  struct Case {
    QStringList arguments;
    const char* endpoint;
    const char* counter;
    int signal_number;
  };
  const Case cases[] = {
      {{"--yes", "restart"}, "ServerReboot", "reboots", SIGINT},
      {{"--yes", "saves", "delete"}, "DeleteOnFile", "deletes", SIGTERM},
      {{"--yes", "config", "push", "--preset", "hard"}, "ConfigUpdate", "config_updates", SIGINT},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    const QString folder = home_.filePath(QStringLiteral("interrupt-%1").arg(++index));
    ASSERT_TRUE(emulator_.SetFault(QLatin1String(c.endpoint), Fault::Delay(20000)));
    const int before = emulator_.State().value(QLatin1String(c.counter)).toInt();
    QProcessEnvironment environment = CliEnvironment(folder, emulator_.serial());
    environment.insert(QStringLiteral("QUILLET_CONFIG"), ConfigPath());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(
        QStringLiteral(QUILLET_CLI_PATH),
        QStringList{QStringLiteral("--api-base-url=") + emulator_.base_url()} + c.arguments);
    ASSERT_TRUE(process.waitForStarted());
    // The supplier has the request (and carries it out) but has not answered.
    ASSERT_TRUE(test::WaitFor(
        [&] { return emulator_.State().value(QLatin1String(c.counter)).toInt() > before; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.signal_number), 0);
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(kMayHaveActed)) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/state/quillet/last-restart")));

    ASSERT_TRUE(emulator_.ClearFaults());
    const int sent = static_cast<int>(emulator_.Journal().size());
    const CliRun again = Cli({QStringLiteral("--yes"), QStringLiteral("restart")}, folder);
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_TRUE(again.err.startsWith(kRestarting)) << again.err.toStdString();
    EXPECT_EQ(emulator_.Journal().size(), sent);
  }
}

}  // namespace
}  // namespace quillet
