// quillet-cli's game link as real processes against both real emulators over 127.0.0.1: linking
// and its refusals, who is online, status with and without a readable link, and the restart that
// warns and saves first (the order on the wire, a failed save, Ctrl+C, --when-empty), also as the
// load watch's restart. The countdown's seconds are shortened through the config file's
// game/second_ms, never waited for in full. Test thread only.
#include "support/bounded_wait.h"
#include "support/cli_run.h"
#include "support/game_api_emulator.h"
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace quillet {
namespace {

using test::CliRun;
using test::Fault;
using test::GameApiEmulator;
using test::SupplierEmulator;

// The game emulator's admin password; the leak test searches every output and file for it, and the
// Ctrl+C test searches the running process's command line.
constexpr char kPassword[] = "Pw-7fQ2-secret";

// Each test gets a fresh temporary home, a supplier emulator and a game emulator. Every CLI run in
// the test shares that home, so a link made by one run is read by the next.
class GameLink : public ::testing::Test {
 protected:
  // Both emulators must be listening before any run. The game takes kPassword so that Link()
  // succeeds. One countdown second becomes 1 ms, so a 10-minute countdown runs in about 600 ms.
  void SetUp() override {
    ASSERT_TRUE(supplier_.started()) << supplier_.error().toStdString();
    ASSERT_TRUE(game_.started()) << game_.error().toStdString();
    ASSERT_TRUE(game_.SetPassword(kPassword));
    SetSecondMs(1);
  }

  // The folder where the tests expect game-link.json and the local settings file.
  QString StateFolder() const { return home_.filePath("state/quillet"); }

  // The config file the runs read: one countdown second lasts `ms` milliseconds.
  void SetSecondMs(int ms) {
    // Truncating lets a later call replace the earlier value, as the Ctrl+C test does when it goes
    // from 1 ms to 1000 ms.
    QFile file(home_.filePath("none.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[game]\nsecond_ms=%1\n").arg(ms).toUtf8());
  }

  // The local settings file the owner's Custom form keeps, with the REST API's settings.
  void WriteLocalSettings(const QString& password) {
    ASSERT_TRUE(QDir().mkpath(StateFolder()));
    QFile file(QDir(StateFolder()).filePath("VardoPalServerConfig.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ServerName="
                              "\"Ours\",AdminPassword=\"%1\",RESTAPIEnabled=True,RESTAPIPort=%2)\n")
                   .arg(password)
                   .arg(game_.port())
                   .toUtf8());
  }

  QProcessEnvironment Environment() const {
    return test::CliEnvironment(home_.path(), supplier_.serial());
  }

  QStringList WithBase(QStringList arguments) const {
    arguments.prepend("--api-base-url=" + supplier_.base_url());
    return arguments;
  }

  // Runs the CLI to completion against the supplier emulator. Stdin is written and then closed, so
  // a password prompt reads end-of-file instead of waiting forever. The 60 s limit is only a
  // safety net.
  CliRun Cli(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(QStringLiteral(QUILLET_CLI_PATH), WithBase(arguments));
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    CliRun run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
    // Every run's text is kept so that ThePasswordLeaksNowhere can search all of it at once.
    outputs_ += run.out + run.err;
    return run;
  }

  // Links by host alone, so the CLI has to find the port and password in the local settings file.
  void Link() {
    WriteLocalSettings(kPassword);
    const CliRun run = Cli({"game", "link", "127.0.0.1"});
    ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  }

  // The number of reboots the supplier emulator received, taken from its state.
  int Reboots() const { return supplier_.State().value("reboots").toInt(); }

  QStringList Announcements() const {
    QStringList texts;
    for (const auto& value : game_.State().value("announcements").toArray())
      texts << value.toString();
    return texts;
  }

  QTemporaryDir home_;
  SupplierEmulator supplier_;
  GameApiEmulator game_;
  QString outputs_;  // every run's stdout and stderr
};

TEST_F(GameLink, RefusedLinksSayWhyAndKeepNothing) {
  // Takes a port that was just bound, then stops the emulator, so nothing answers on that port.
  GameApiEmulator stopped;
  const int dead_port = stopped.port();
  stopped.Stop();
  struct Case {
    const char* what;
    QString address;
    QString password;
    QString says;
  };
  const Case cases[] = {
      {"wrong password", game_.address(), "not-it", "refused the password (401)"},
      {"nothing listening", QStringLiteral("127.0.0.1:%1").arg(dead_port), kPassword,
       "No answer from 127.0.0.1"},
      {"the supplier's API, not the game's", QStringLiteral("127.0.0.1:%1").arg(supplier_.port()),
       kPassword, "is not the game's REST API"},
      {"a public address", "203.0.113.7:8212", kPassword, "cross the internet in clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLocalSettings(c.password);
    const CliRun run = Cli({"game", "link", c.address});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    // Checked after every case, so a refusal that still wrote the link file is caught even when a
    // later case would leave it alone.
    EXPECT_FALSE(QFile::exists(QDir(StateFolder()).filePath("game-link.json")));
  }
}

// No local settings file exists here, so the CLI takes the password from the line piped to stdin.
TEST_F(GameLink, LinkKeepsOnlyTheAddressAndAPasswordFromStdinWorks) {
  // No local settings file: the password comes from standard input.
  const CliRun run = Cli({"game", "link", game_.address()}, QByteArray(kPassword) + "\n");
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("Quillet test world")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("v0.3.11.67890"));
  QFile link(QDir(StateFolder()).filePath("game-link.json"));
  ASSERT_TRUE(link.open(QIODevice::ReadOnly));
  const QJsonObject stored = QJsonDocument::fromJson(link.readAll()).object();
  // The exact key list proves that neither the password nor anything else is stored beside host
  // and port.
  EXPECT_EQ(stored.keys(), QStringList({"host", "port"}));
  EXPECT_EQ(stored.value("port").toInt(), game_.port());
  // Group and others must have no read permission on the link file.
  EXPECT_EQ(link.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

  const CliRun unlink = Cli({"game", "unlink"});
  EXPECT_EQ(unlink.exit_code, 0);
  // exists() checks the path again, so it sees that unlink removed the file.
  EXPECT_FALSE(link.exists());
}

TEST_F(GameLink, PlayersAndStatusShowWhoIsOnline) {
  Link();
  const CliRun nobody = Cli({"players"});
  EXPECT_EQ(nobody.exit_code, 0);
  EXPECT_EQ(nobody.out.trimmed(), "nobody online");

  ASSERT_TRUE(game_.Join("Ann", "steam_76561198000000001", 12));
  ASSERT_TRUE(game_.Loaded("steam_76561198000000001"));
  // Bo is never marked Loaded, so he is listed as joining, with no level or ping.
  ASSERT_TRUE(game_.Join("Bo", "ps5_4411", 3));  // still loading
  const CliRun two = Cli({"players"});
  EXPECT_EQ(two.exit_code, 0);
  const QStringList lines = two.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << two.out.toStdString();
  EXPECT_EQ(lines[0], "Ann  level 12  Steam  ping 43 ms");
  EXPECT_EQ(lines[1], "Bo  joining (still loading)  PlayStation 5");

  const CliRun status = Cli({"status"});
  EXPECT_EQ(status.exit_code, 0) << status.err.toStdString();
  for (const char* line : {"Game version: v0.3.11.67890", "Players: 2/32", "Server fps: 59",
                           "Uptime: 2 h 1 min", "In-game day: 12"})
    EXPECT_TRUE(status.out.contains(line)) << line << "\n" << status.out.toStdString();
  const CliRun json = Cli({"status", "--json"});
  const QJsonObject game =
      QJsonDocument::fromJson(json.out.toUtf8()).object().value("game").toObject();
  EXPECT_EQ(game.value("version").toString(), "v0.3.11.67890");
  EXPECT_EQ(game.value("players").toInt(), 2);
  EXPECT_EQ(game.value("max_players").toInt(), 32);

  // A build without the day: unknown, not an error.
  ASSERT_TRUE(game_.SetState({{"build", "lean"}}));
  EXPECT_TRUE(Cli({"status"}).out.contains("In-game day: unknown"));
}

TEST_F(GameLink, StatusWithTheLinkDownIsAsBeforePlusOneLine) {
  // The status output before any link is the baseline. With the link set and the game stopped,
  // status must print exactly the baseline plus one line.
  const CliRun before = Cli({"status"});
  ASSERT_EQ(before.exit_code, 0);
  Link();
  game_.Stop();
  const CliRun after = Cli({"status"});
  EXPECT_EQ(after.exit_code, 0);
  const QStringList lines = after.out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << after.out.toStdString();
  EXPECT_EQ(lines[0], before.out.trimmed());
  EXPECT_TRUE(lines[1].startsWith("The game link could not be read: No answer"));
}

TEST_F(GameLink, CountdownAnnouncesAtEachMarkSavesThenReboots) {
  Link();
  const CliRun run = Cli({"restart", "--yes", "--countdown", "10m", "--message", "Back soon"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  // Seven announcements and then one save, in that order. The reboot comes only after the save.
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"announce", "announce", "announce", "announce",
                                                  "announce", "announce", "announce", "save"}));
  const QStringList texts = Announcements();
  ASSERT_EQ(texts.size(), 7);
  EXPECT_EQ(texts.first(), "Back soon (restart in 10 minutes)");
  // The marks run from 10 minutes down to 10 seconds; the third one is 3 minutes.
  EXPECT_EQ(texts[2], "Back soon (restart in 3 minutes)");
  EXPECT_EQ(texts.last(), "Back soon (restart in 10 seconds)");
  EXPECT_EQ(game_.State().value("saves").toInt(), 1);
  EXPECT_EQ(Reboots(), 1);
}

TEST_F(GameLink, AFailedSaveStopsTheRestart) {
  Link();
  ASSERT_TRUE(game_.SetFault("save", Fault::Body(500, "disk full")));
  // A 45 s countdown gives the three marks 45, 30 and 10 seconds. With no --message the default
  // text is used. The save fails after the last mark, so the exit code is 1 and no reboot follows.
  const CliRun run = Cli({"restart", "--yes", "--countdown", "45s"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.contains("could not be saved through the game: nothing was restarted"))
      << run.err.toStdString();
  EXPECT_EQ(Announcements(),
            QStringList({"The server restarts in 45 seconds. The world is saved first.",
                         "The server restarts in 30 seconds. The world is saved first.",
                         "The server restarts in 10 seconds. The world is saved first."}));
  EXPECT_EQ(Reboots(), 0);
}

TEST_F(GameLink, SaveFirstSavesBeforeTheRollbackAndAFailedSaveSendsNothing) {
  Link();
  ASSERT_TRUE(supplier_.SetSaves({{"Beta", "b/2"}}));
  // Counts the rollback requests the supplier logged in its journal.
  auto rollbacks = [&] {
    int count = 0;
    for (const auto& entry : supplier_.Journal())
      if (entry.endpoint == "SavedGameRollback") ++count;
    return count;
  };
  ASSERT_TRUE(game_.SetFault("save", Fault::Body(500, "disk full")));
  // The save fails, so the rollback request must never reach the supplier.
  const CliRun failed = Cli({"--yes", "saves", "rollback", "Beta", "--save-first"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(failed.err.contains("could not be saved through the game: nothing was sent"))
      << failed.err.toStdString();
  EXPECT_EQ(rollbacks(), 0);

  ASSERT_TRUE(game_.ClearFaults());
  const CliRun saved = Cli({"--yes", "saves", "rollback", "Beta", "--save-first"});
  EXPECT_EQ(saved.exit_code, 0) << saved.err.toStdString();
  EXPECT_TRUE(saved.err.contains("The world was saved.")) << saved.err.toStdString();
  // The failed save and the later good one both reach the endpoint. The saves counter records only
  // the good one, which is why it reads 1.
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"save", "save"}));
  EXPECT_EQ(game_.State().value("saves").toInt(), 1);
  EXPECT_EQ(rollbacks(), 1);
}

TEST_F(GameLink, WithoutALinkTheRestartIsAsBeforeAndSaysSo) {
  // Without a link the restart reboots at once. The game emulator's journal stays empty, so no
  // announcement or save was tried.
  const CliRun run = Cli({"restart", "--yes", "--countdown", "1m"});
  EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("The game link is not set: no countdown and no save"));
  EXPECT_EQ(Reboots(), 1);
  EXPECT_TRUE(game_.Journal().isEmpty());
}

TEST_F(GameLink, CtrlCCancelsTheCountdownAndNothingReboots) {
  Link();
  // With real 1000 ms seconds, the test can interrupt the countdown long before it ends.
  SetSecondMs(1000);  // the countdown would take ten real minutes
  QProcess cli;
  cli.setProcessEnvironment(Environment());
  cli.start(QStringLiteral(QUILLET_CLI_PATH), WithBase({"restart", "--yes", "--countdown", "10m"}));
  ASSERT_TRUE(cli.waitForStarted());
  // The first announcement shows the countdown has started, so SIGINT lands inside it.
  ASSERT_TRUE(test::WaitFor([&] { return !Announcements().isEmpty(); }));
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(cli.processId()));
  ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
  // Linux-only check: the password must not be passed on the command line, where other users could
  // read it.
  EXPECT_FALSE(cmdline.readAll().contains(kPassword));
  ASSERT_EQ(kill(static_cast<pid_t>(cli.processId()), SIGINT), 0);
  ASSERT_TRUE(cli.waitForFinished(30000));
  outputs_ += QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
  // 130 is the exit code for an interrupt. The second announce is the cancellation notice, and no
  // save or reboot happens.
  EXPECT_EQ(cli.exitCode(), 130);
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"announce", "announce"}));
  EXPECT_EQ(Announcements().last(), "Restart cancelled.");
  EXPECT_EQ(game_.State().value("saves").toInt(), 0);
  EXPECT_EQ(Reboots(), 0);
}

TEST_F(GameLink, TheWatchPrintsJoinsAndLeavesByUserId) {
  Link();
  ASSERT_TRUE(game_.Join("Ann", "steam_76561198000000001", 9));
  ASSERT_TRUE(game_.Loaded("steam_76561198000000001"));
  QProcess cli;
  cli.setProcessEnvironment(Environment());
  cli.start(QStringLiteral(QUILLET_CLI_PATH), WithBase({"status", "--watch", "--interval", "1"}));
  ASSERT_TRUE(cli.waitForStarted());
  QString out;
  // Collects stdout into out until the text appears. Each round waits up to 100 ms for more
  // output, within WaitFor's bound.
  auto printed = [&](const QString& text) {
    return test::WaitFor([&] {
      cli.waitForReadyRead(100);
      out += QString::fromUtf8(cli.readAllStandardOutput());
      return out.contains(text);
    });
  };
  ASSERT_TRUE(printed("Online: Ann (steam_76561198000000001)")) << out.toStdString();
  // A player still loading and without a name yet is named as such, never by an empty id.
  ASSERT_TRUE(game_.Join("", "ps5_0042"));
  ASSERT_TRUE(printed("a player still loading (ps5_0042) joined")) << out.toStdString();
  // Its loading ends (a player id comes) and Ann leaves: only the leave is news.
  ASSERT_TRUE(game_.Loaded("ps5_0042"));
  ASSERT_TRUE(game_.Leave("steam_76561198000000001"));
  ASSERT_TRUE(printed("Ann (steam_76561198000000001) left")) << out.toStdString();
  ASSERT_EQ(kill(static_cast<pid_t>(cli.processId()), SIGINT), 0);
  ASSERT_TRUE(cli.waitForFinished(30000));
  out += QString::fromUtf8(cli.readAllStandardOutput());
  outputs_ += out + QString::fromUtf8(cli.readAllStandardError());
  // Ann was already online when the watch started, so she appears in the "Online:" line, not as a
  // join. This leaves exactly one join (ps5_0042) and one leave (Ann).
  EXPECT_EQ(out.count("joined"), 1) << out.toStdString();
  EXPECT_EQ(out.count(" left"), 1) << out.toStdString();
  // "()" would mean an empty id was printed.
  EXPECT_FALSE(out.contains("()")) << out.toStdString();
}

// The --restart-above watch's restart with --countdown is the restart command's warned restart:
// the players are told, the world is saved, and only then does the supplier reboot.
TEST_F(GameLink, TheLoadWatchRestartAnnouncesSavesThenReboots) {
  Link();
  // 95 % memory is above the --restart-above threshold of 90, so the first reading triggers the
  // restart.
  ASSERT_TRUE(supplier_.SetMemoryPercent(95));
  QProcess cli;
  cli.setProcessEnvironment(Environment());
  cli.start(QStringLiteral(QUILLET_CLI_PATH),
            WithBase({"status", "--watch", "--interval", "1", "--restart-above", "90", "--yes",
                      "--countdown", "30s", "--message", "Memory is full"}));
  ASSERT_TRUE(cli.waitForStarted());
  QString out;
  ASSERT_TRUE(test::WaitFor([&] {
    cli.waitForReadyRead(100);
    out += QString::fromUtf8(cli.readAllStandardOutput());
    // The wait also stops if the process exits, so the next assertion reports its output instead
    // of a plain timeout.
    return out.contains("Server restart successful") || cli.state() == QProcess::NotRunning;
  }));
  ASSERT_EQ(cli.state(), QProcess::Running)
      << out.toStdString() << cli.readAllStandardError().toStdString();
  ASSERT_EQ(kill(static_cast<pid_t>(cli.processId()), SIGINT), 0);
  ASSERT_TRUE(cli.waitForFinished(30000));
  out += QString::fromUtf8(cli.readAllStandardOutput());
  outputs_ += out + QString::fromUtf8(cli.readAllStandardError());
  // A watch stopped by SIGINT exits with 0, unlike an interrupted restart countdown, which exits
  // with 130.
  EXPECT_EQ(cli.exitCode(), 0);
  // A 30 s countdown gives the marks 30 and 10 seconds, then the save.
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"announce", "announce", "save"}));
  EXPECT_EQ(Announcements(), QStringList({"Memory is full (restart in 30 seconds)",
                                          "Memory is full (restart in 10 seconds)"}));
  EXPECT_EQ(Reboots(), 1);
  // What the watch printed keeps the same order: the announcements, the save, the restart.
  const qsizetype announced = out.indexOf("Announced: Memory is full (restart in 10 seconds)");
  const qsizetype saved = out.indexOf("The world was saved.");
  const qsizetype restarted = out.indexOf("Server restart successful");
  EXPECT_NE(announced, -1) << out.toStdString();
  EXPECT_LT(announced, saved) << out.toStdString();
  EXPECT_LT(saved, restarted) << out.toStdString();
}

TEST_F(GameLink, WhenEmptyWaitsForTheLastPlayerThenRestarts) {
  Link();
  // A one-minute wait between checks is 60 × 5 ms = 300 ms.
  SetSecondMs(5);  // a re-check each 300 ms
  ASSERT_TRUE(game_.Join("Ann", "gdk_2535000000000001", 20));
  QProcess cli;
  cli.setProcessEnvironment(Environment());
  cli.start(QStringLiteral(QUILLET_CLI_PATH), WithBase({"restart", "--yes", "--when-empty"}));
  ASSERT_TRUE(cli.waitForStarted());
  // Counts the players readings made so far.
  auto readings = [this] { return game_.EndpointsCalled(false).count("players"); };
  // Two readings prove the CLI checked again while Ann was still online, and it must not have
  // rebooted.
  ASSERT_TRUE(test::WaitFor([&] { return readings() >= 2; }));
  EXPECT_EQ(Reboots(), 0);
  ASSERT_TRUE(game_.Leave("gdk_2535000000000001"));
  ASSERT_TRUE(cli.waitForFinished(30000));
  const QString err = QString::fromUtf8(cli.readAllStandardError());
  outputs_ += err;
  EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains("1 player online; checking again in a minute."));
  // The default EndpointsCalled() list leaves out the players readings, so only the save remains.
  // --when-empty sends no announcements.
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"save"}));
  EXPECT_EQ(Reboots(), 1);
}

TEST_F(GameLink, WhenEmptyGivesUpAfterTheLongestWait) {
  Link();
  ASSERT_TRUE(game_.Join("Ann", "steam_1", 20));
  // With 1 ms seconds a three-minute limit passes almost at once.
  const CliRun run = Cli({"restart", "--yes", "--when-empty", "--max-wait", "3m"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.contains("still online after waiting 3 minutes")) << run.err.toStdString();
  // Four readings for a three-minute wait: the first one, then one after each minute.
  EXPECT_EQ(game_.EndpointsCalled(false).count("players"), 4);
  EXPECT_EQ(Reboots(), 0);
}

TEST_F(GameLink, ThePasswordLeaksNowhere) {
  Link();
  // A dropped players request makes the failure paths run, including the ones that write to the
  // log.
  ASSERT_TRUE(game_.SetFault("players", Fault::Drop()));  // failures write to the log too
  Cli({"players"});
  Cli({"status"});
  ASSERT_TRUE(game_.ClearFaults());
  Cli({"restart", "--yes", "--countdown", "30s"});
  ASSERT_EQ(Reboots(), 1);
  EXPECT_FALSE(outputs_.contains(kPassword));
  // The password can also appear as an HTTP Basic credential, so its base64 form is searched too.
  const QByteArray encoded = QByteArray("admin:").append(kPassword).toBase64();
  QStringList files;
  QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  // The log beside the program is outside home_, so it is added to the search by hand.
  files << QFileInfo(QStringLiteral(QUILLET_CLI_PATH)).dir().filePath("quillet-cli.log");
  for (const QString& path : files) {
    // The local settings file holds the password on purpose, so it is skipped.
    if (path.endsWith("VardoPalServerConfig.ini")) continue;  // where the owner keeps it
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(kPassword) || bytes.contains(encoded)) << path.toStdString();
  }
}

}  // namespace
}  // namespace quillet
