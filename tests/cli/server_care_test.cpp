// quillet-cli's hands-free server care as real processes: the serial remembered in a real Secret
// Service (a private D-Bus session with gnome-keyring) and used without QUILLET_SERIAL, forgotten
// again; the same without any store; the load watch against the supplier emulator while its load
// is changed; the restart cool-down shared through the state folder; scheduled restarts (with the
// warned restart's switches) as systemd user units checked with systemd-analyze. Test thread only.
#include "support/bounded_wait.h"
#include "support/cli_run.h"
#include "support/secret_service.h"
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::RunCli;
using test::SecretService;
using test::SupplierEmulator;

// The refusal text printed while the restart cool-down holds; the watch test matches it after "for
// 3 checks. ", and the restart test matches it as the first line of standard error.
constexpr char kCooldownText[] =
    "The server is currently restarting. Please try again in 5-10 minutes.";

// Every file under `folder` (and the program's own log) that holds `secret`.
QStringList FilesHolding(const QString& folder, const QString& secret) {
  QStringList holding;
  QStringList files;
  // Hidden and System widen the walk to dot files and special entries, so a serial written under a
  // dot folder of the home is still found; entries that cannot be opened are skipped below.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  // The program's log lies beside the binary, outside `folder`, so it is added by hand; when it
  // does not exist, open fails and it is skipped like any unreadable file.
  files << QFileInfo(QStringLiteral(QUILLET_CLI_PATH)).dir().filePath("quillet-cli.log");
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // Both encodings are searched: the UTF-8 bytes and the raw UTF-16 code units in host byte
    // order. A 10-character serial is searched as 10 bytes and as 20 bytes, so a serial stored as
    // a wide string is caught too.
    if (bytes.contains(secret.toUtf8()) ||
        bytes.contains(
            QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)))
      holding << path;
  }
  // An empty list means no scanned file holds the secret; the tests compare against an empty
  // QStringList.
  return holding;
}

// Each test gets a fresh emulator, its own temporary home and a separate store folder. store_
// stays null until StartStore, and Environment reads it on every call, so only runs made after
// StartStore see the Secret Service.
class ServerCare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    ASSERT_TRUE(QDir(home_.path()).mkpath("home"));
    ASSERT_TRUE(QDir(home_.path()).mkpath("runtime"));
    // The runtime folder is made owner-only (0700), as the XDG base directory rules ask of
    // XDG_RUNTIME_DIR.
    ASSERT_TRUE(QFile::setPermissions(home_.filePath("runtime"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner));
  }

  // With with_serial false, CliEnvironment gets an empty QString in place of the serial; the tests
  // then expect the program to ask for QUILLET_SERIAL unless a serial is remembered.
  QProcessEnvironment Environment(bool with_serial) const {
    QProcessEnvironment environment =
        CliEnvironment(home_.path(), with_serial ? emulator_.serial() : QString());
    // HOME and XDG_RUNTIME_DIR are set after CliEnvironment, so these subfolders of the temporary
    // home win over whatever it put there.
    environment.insert("HOME", home_.filePath("home"));
    environment.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
    if (store_) {
      store_->AddTo(&environment);
    } else {
      // Without a store, the session bus address is replaced by the one NoBusAddress derives from
      // the home path, so the run gets no Secret Service.
      environment.insert("DBUS_SESSION_BUS_ADDRESS", SecretService::NoBusAddress(home_.path()));
    }
    return environment;
  }

  CliRun Cli(QStringList arguments, bool with_serial) {
    // The list is taken by value, so prepending does not change the caller's list; the base URL
    // goes first, ahead of the subcommand, like a global switch.
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, Environment(with_serial));
  }

  void StartStore() {
    store_ = std::make_unique<SecretService>(store_dir_.path());
    ASSERT_TRUE(store_->started()) << store_->error().toStdString();
  }

  int Count(const QString& endpoint) const {
    int count = 0;
    // The bool comparison adds 0 or 1, so the result is the number of journal entries for that
    // endpoint.
    for (const auto& entry : emulator_.Journal()) count += entry.endpoint == endpoint;
    return count;
  }

  QTemporaryDir home_;
  QTemporaryDir store_dir_;
  SupplierEmulator emulator_;
  // Declared last, so it is destroyed first (reverse declaration order): the Secret Service stops
  // before store_dir_ removes its folder.
  std::unique_ptr<SecretService> store_;
};

TEST_F(ServerCare, RememberedSerialIsUsedWithoutTheVariableUntilLogout) {
  // The store must be running before login, or --remember has nowhere to keep the serial.
  StartStore();
  const CliRun login = Cli({"login", "--remember"}, true);
  ASSERT_EQ(login.exit_code, 0) << login.err.toStdString();
  EXPECT_TRUE(login.out.contains("The serial is remembered on this computer."))
      << login.out.toStdString();

  // No QUILLET_SERIAL here: the status can only succeed with the remembered serial. The emulator's
  // default load gives 45%.
  const CliRun status = Cli({"status"}, false);
  EXPECT_EQ(status.exit_code, 0) << status.err.toStdString();
  EXPECT_EQ(status.out, "Server load low 45%\n");
  const auto journal = emulator_.Journal();
  ASSERT_FALSE(journal.isEmpty());
  // The last request's Token header shows that the remembered serial is what was sent.
  EXPECT_EQ(journal.last().Header("Token"), emulator_.serial());

  const CliRun logout = Cli({"logout"}, false);
  EXPECT_EQ(logout.exit_code, 0) << logout.err.toStdString();
  EXPECT_EQ(logout.out, "The remembered serial was removed from this computer.\n");
  // The journal size is taken first, so the check after the next status proves that run sent no
  // request.
  const int calls = emulator_.Journal().size();
  const CliRun after = Cli({"status"}, false);
  // Exit 2 is the same code the switch checks use, here for a missing serial.
  EXPECT_EQ(after.exit_code, 2);
  EXPECT_TRUE(after.err.contains("QUILLET_SERIAL")) << after.err.toStdString();
  EXPECT_EQ(emulator_.Journal().size(), calls);
  EXPECT_EQ(Cli({"logout"}, false).out, "No serial is remembered on this computer.\n");

  // A serial the supplier refuses is not remembered.
  QProcessEnvironment wrong = Environment(false);
  wrong.insert("QUILLET_SERIAL", "WRONG-SERIAL-123");
  // RunCli is called directly because Cli always builds its environment with the fixture's serial
  // or none, so it cannot pass a wrong one.
  const CliRun refused =
      RunCli(QStringLiteral(QUILLET_CLI_PATH),
             {"--api-base-url=" + emulator_.base_url(), "login", "--remember"}, wrong);
  EXPECT_EQ(refused.exit_code, 1);
  // Still exit 2: the refused login stored nothing, and the logout above removed the earlier
  // serial.
  EXPECT_EQ(Cli({"status"}, false).exit_code, 2);

  // store_dir_ is a separate temporary folder, so the keyring's own files are not scanned; only
  // the program's files under home_ and its log are.
  EXPECT_EQ(FilesHolding(home_.path(), emulator_.serial()), QStringList());
}

// No StartStore here, so Environment points the bus at NoBusAddress.
TEST_F(ServerCare, WithoutAStoreLoginWorksAsBeforeAndRememberSaysWhy) {
  const CliRun plain = Cli({"login"}, true);
  EXPECT_EQ(plain.exit_code, 0) << plain.err.toStdString();
  EXPECT_EQ(plain.out, "Server load low 45%\n");

  const CliRun remember = Cli({"login", "--remember"}, true);
  // The supplier accepted the serial, but storing it failed, so the run ends with 1 and states the
  // reason after the fixed prefix.
  EXPECT_EQ(remember.exit_code, 1);
  EXPECT_TRUE(remember.err.startsWith("The serial is right, but it could not be remembered: "))
      << remember.err.toStdString();

  const CliRun status = Cli({"status"}, false);
  EXPECT_EQ(status.exit_code, 2);
  EXPECT_TRUE(status.err.contains("QUILLET_SERIAL")) << status.err.toStdString();
  const CliRun logout = Cli({"logout"}, false);
  // Without a store, logout fails with 1 instead of saying nothing is remembered.
  EXPECT_EQ(logout.exit_code, 1);
  EXPECT_TRUE(logout.err.startsWith("The secret store cannot be reached: "))
      << logout.err.toStdString();
  EXPECT_EQ(FilesHolding(home_.path(), emulator_.serial()), QStringList());
}

// A running watch, read line by line.
class Watch {
 public:
  Watch(const QProcessEnvironment& environment, const QStringList& arguments) {
    process_.setProcessEnvironment(environment);
    // With standard input on the null device, the program never waits on a terminal for input. The
    // callers put --api-base-url into the arguments themselves.
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start(QStringLiteral(QUILLET_CLI_PATH), arguments);
  }
  ~Watch() {
    // A test that stops early on a failed ASSERT leaves the watch running; killing it here keeps
    // it from outliving the test.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  // Waits until a line holding `text` arrived; false when the program ended or 30 s passed.
  bool WaitForLine(const QString& text) {
    // WaitFor polls the lambda for up to 30000 ms. Each round waits up to 50 ms for output and
    // appends it to out_. Because out_ keeps everything, text seen in an earlier round still
    // counts. The final contains check tells "text found" apart from "program ended".
    return test::WaitFor(
               [&] {
                 process_.waitForReadyRead(50);
                 out_ += QString::fromUtf8(process_.readAllStandardOutput());
                 return out_.contains(text) || process_.state() == QProcess::NotRunning;
               },
               30000) &&
           out_.contains(text);
  }
  int Interrupt() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
    EXPECT_TRUE(process_.waitForFinished(30000));
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    err_ = QString::fromUtf8(process_.readAllStandardError());
    // -1 stands for a crash or a kill, so it never equals a real exit code of 0.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  const QString& out() const { return out_; }
  const QString& err() const { return err_; }

 private:
  QProcess process_;
  QString out_;
  QString err_;
};

TEST_F(ServerCare, WatchPrintsChangesAndRestartsOnceAfterThreeHighChecks) {
  // Starts below the threshold of 90 given below, so the first reading prints without a restart.
  ASSERT_TRUE(emulator_.SetMemoryPercent(40));
  Watch watch(Environment(true), {"--api-base-url=" + emulator_.base_url(), "status", "--watch",
                                  "--interval", "1", "--restart-above", "90", "--yes"});
  ASSERT_TRUE(watch.WaitForLine("Server load low 40%")) << watch.out().toStdString();
  ASSERT_TRUE(emulator_.SetMemoryPercent(95));
  // After three high checks at 95%, the watch restarts once.
  ASSERT_TRUE(watch.WaitForLine("Restarting the server.")) << watch.out().toStdString();
  ASSERT_TRUE(watch.WaitForLine("Server restart successful")) << watch.out().toStdString();
  // Three more high checks fall inside the cool-down the restart started: refused, not sent.
  ASSERT_TRUE(watch.WaitForLine(QString("for 3 checks. ") + kCooldownText))
      << watch.out().toStdString();
  EXPECT_EQ(watch.Interrupt(), 0);
  EXPECT_TRUE(watch.err().contains("Watch ended.")) << watch.err().toStdString();
  // Exactly one reboot reached the supplier: the refusals inside the cool-down sent none.
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);
  // The 40 % line once, the 95 % line once: only changes are printed.
  EXPECT_EQ(watch.out().count("Server load low 40%"), 1);
  EXPECT_EQ(watch.out().count("95%"), 1) << watch.out().toStdString();
  // 7 = one check at 40%, three high checks before the restart and three refused ones after it;
  // more checks may run before the interrupt.
  EXPECT_GE(Count("ServerMemory"), 7);
}

TEST_F(ServerCare, WatchInsideTheCooldownNeverRestarts) {
  // A restart by another run starts the shared cool-down.
  ASSERT_EQ(Cli({"restart", "--yes"}, true).exit_code, 0);
  ASSERT_EQ(emulator_.State().value("reboots").toInt(), 1);
  ASSERT_TRUE(emulator_.SetMemoryPercent(97));
  Watch watch(Environment(true), {"--api-base-url=" + emulator_.base_url(), "status", "--watch",
                                  "--interval=1", "--restart-above=50", "--yes"});
  ASSERT_TRUE(watch.WaitForLine(kCooldownText)) << watch.out().toStdString();
  EXPECT_EQ(watch.Interrupt(), 0);
  // The count is still the 1 from the run above, so the watch sent no restart.
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);
  EXPECT_FALSE(watch.out().contains("Restarting the server."));
}

TEST_F(ServerCare, WatchSwitchesAreChecked) {
  const QStringList cases[] = {
      {"status", "--watch", "--restart-above", "90"},  // no --yes
      {"status", "--watch", "--interval", "0"},
      {"status", "--watch", "--interval", "ten"},
      {"status", "--watch", "--restart-above", "100", "--yes"},
      {"status", "--watch", "--interval"},
      {"status", "--interval", "5"},  // without --watch
      {"status", "--watch", "7"},
  };
  // Each case is a usage error: no --yes with --restart-above, interval 0 or not a number,
  // threshold 100, a missing value, --interval without --watch, or a stray argument.
  for (const QStringList& arguments : cases) {
    const CliRun run = Cli(arguments, true);
    EXPECT_EQ(run.exit_code, 2) << arguments.join(' ').toStdString();
  }
  // An empty journal shows the switches are checked before any request is sent.
  EXPECT_EQ(emulator_.Journal().size(), 0);
}

TEST_F(ServerCare, RestartsOfEveryKindShareTheCooldown) {
  ASSERT_EQ(Cli({"restart", "--yes"}, true).exit_code, 0);
  const QStringList refused[] = {
      {"restart", "--yes"},
      {"saves", "delete", "--yes"},
      {"saves", "rollback", "--index=1", "--yes"},
      {"config", "push", "--preset", "normal", "--yes"},
  };
  for (const QStringList& arguments : refused) {
    const CliRun run = Cli(arguments, true);
    // Exit 1 marks a refusal, apart from the 2 of usage errors. trimmed drops the trailing newline
    // before the prefix match.
    EXPECT_EQ(run.exit_code, 1) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.trimmed().startsWith(QString(kCooldownText) +
                                             "\nServer actions are possible again in "))
        << run.err.toStdString();
  }
  const auto journal = emulator_.Journal();
  // Only the first restart reached the supplier; none of the four refused commands sent anything.
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].endpoint, "ServerReboot");
  // The record is the state folder's, owner-only.
  const QFileInfo record(home_.filePath("state/quillet/last-restart"));
  ASSERT_TRUE(record.exists());
  // 0x0777 keeps the user, group and other bits; only ReadUser|WriteUser (0x0600) may remain, so
  // group and others get no access.
  EXPECT_EQ(record.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
}

class ScheduleTest : public ServerCare {
 protected:
  // systemd reads user units from systemd/user under the user's config folder, here inside the
  // temporary home.
  QString UnitFolder() const { return home_.filePath("config/systemd/user"); }

  // systemd-analyze verify on the units, as the user manager would load them.
  void Verify(const QStringList& units) {
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    ASSERT_FALSE(analyze.isEmpty()) << "systemd-analyze is missing";
    QProcess process;
    // The same environment as the runs, so verify --user resolves units from the same config
    // folder.
    QProcessEnvironment environment = Environment(false);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(UnitFolder());
    // --man=no skips checking Documentation= man pages, which the test machine may lack.
    QStringList arguments = {"verify", "--user", "--man=no"};
    for (const QString& unit : units) arguments << QDir(UnitFolder()).filePath(unit);
    process.start(analyze, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    // Even at exit 0, any output naming a quillet-restart unit is a warning about the written
    // units.
    EXPECT_FALSE(output.contains("quillet-restart")) << output.toStdString();
  }
};

TEST_F(ScheduleTest, NeedsARememberedSerial) {
  StartStore();
  // A serial is in the environment, yet scheduling is refused: only a remembered serial counts,
  // and no unit folder is made.
  const CliRun run = Cli({"schedule", "restart", "--at", "04:30"}, true);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.contains("none is remembered; run quillet-cli login --remember first."))
      << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(UnitFolder()));
}

TEST_F(ScheduleTest, UnitsAreWrittenVerifiedListedAndRemoved) {
  StartStore();
  ASSERT_EQ(Cli({"login", "--remember"}, true).exit_code, 0);
  // "4:30" with a one-digit hour is accepted; the default name 0430 comes from the time.
  const CliRun daily = Cli({"schedule", "restart", "--at", "4:30"}, false);
  ASSERT_EQ(daily.exit_code, 0) << daily.err.toStdString();
  EXPECT_TRUE(daily.out.contains("  systemctl --user enable --now quillet-restart-0430.timer\n"))
      << daily.out.toStdString();
  const CliRun some =
      Cli({"schedule", "restart", "--at=23:05", "--days", "FRI,mon,fri", "--name", "weekly_A-1"},
          false);
  ASSERT_EQ(some.exit_code, 0) << some.err.toStdString();

  const QDir units(UnitFolder());
  EXPECT_EQ(
      units.entryList(QDir::Files, QDir::Name),
      QStringList({"quillet-restart-0430.service", "quillet-restart-0430.timer",
                   "quillet-restart-weekly_A-1.service", "quillet-restart-weekly_A-1.timer"}));
  QFile timer(units.filePath("quillet-restart-weekly_A-1.timer"));
  ASSERT_TRUE(timer.open(QIODevice::ReadOnly));
  const QString timer_text = QString::fromUtf8(timer.readAll());
  EXPECT_TRUE(timer_text.contains("\nOnCalendar=Mon,Fri *-*-* 23:05:00\n"))
      << timer_text.toStdString();
  EXPECT_TRUE(timer_text.contains("\nUnit=quillet-restart-weekly_A-1.service\n"));
  QFile service(units.filePath("quillet-restart-0430.service"));
  ASSERT_TRUE(service.open(QIODevice::ReadOnly));
  const QString service_text = QString::fromUtf8(service.readAll());
  // The command uses the binary's absolute path and the base URL, ends with --scheduled, and
  // carries no serial.
  EXPECT_TRUE(service_text.contains(
      QStringLiteral("\nExecStart=%1 restart --yes --api-base-url=%2 --scheduled\n")
          .arg(QFileInfo(QUILLET_CLI_PATH).absoluteFilePath(), emulator_.base_url())))
      << service_text.toStdString();
  Verify({"quillet-restart-0430.timer", "quillet-restart-0430.service",
          "quillet-restart-weekly_A-1.timer", "quillet-restart-weekly_A-1.service"});

  const CliRun list = Cli({"schedule", "list"}, false);
  ASSERT_EQ(list.exit_code, 0) << list.err.toStdString();
  const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << list.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith("0430  at 04:30, every day  next run "))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("weekly_A-1  at 23:05, Mon,Fri  next run "))
      << lines[1].toStdString();
  // The next run is a Monday or a Friday at 23:05, within a week.
  const QDateTime next =
      QDateTime::fromString(lines[1].section("next run ", 1), QStringLiteral("yyyy-MM-dd HH:mm"));
  ASSERT_TRUE(next.isValid());
  EXPECT_TRUE(next.date().dayOfWeek() == 1 || next.date().dayOfWeek() == 5);
  EXPECT_EQ(next.time(), QTime(23, 5));
  EXPECT_GT(next, QDateTime::currentDateTime());
  EXPECT_LE(next, QDateTime::currentDateTime().addDays(7));

  // The default name 0430 is taken already, so a second schedule at the same time fails.
  const CliRun taken = Cli({"schedule", "restart", "--at", "04:30"}, false);
  EXPECT_EQ(taken.exit_code, 1);
  const CliRun removed = Cli({"schedule", "remove", "0430"}, false);
  EXPECT_EQ(removed.exit_code, 0) << removed.err.toStdString();
  EXPECT_EQ(
      units.entryList(QDir::Files, QDir::Name),
      QStringList({"quillet-restart-weekly_A-1.service", "quillet-restart-weekly_A-1.timer"}));
  EXPECT_EQ(Cli({"schedule", "remove", "0430"}, false).exit_code, 1);
  EXPECT_EQ(Cli({"schedule", "remove", "weekly_A-1"}, false).exit_code, 0);
  // With no schedule left, list writes its message to standard error.
  EXPECT_EQ(Cli({"schedule", "list"}, false).err, "No restart is scheduled.\n");
  // Writing and removing units never restarts the server.
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 0);
  EXPECT_EQ(FilesHolding(home_.path(), emulator_.serial()), QStringList());
}

// Each switch that changes where or how the program talks to the supplier, given to schedule
// restart, is in the unit's command; a configuration named by QUILLET_CONFIG goes in as
// --config, since the timer's environment does not have it.
TEST_F(ScheduleTest, TheUnitKeepsEverySupplierSwitch) {
  StartStore();
  ASSERT_EQ(Cli({"login", "--remember"}, true).exit_code, 0);
  const QString config = home_.filePath("my.conf");
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[http]\nconnect_timeout_seconds=20\n");
  file.close();
  struct Case {
    const char* name;
    QStringList switches;
    bool config_from_environment;
    QString expected;  // the command's arguments after "restart --yes"
  };
  const QString base = QStringLiteral("--api-base-url=") + emulator_.base_url();
  // Each expected command holds the base URL, then the switches in the order given; the env case
  // shows QUILLET_CONFIG written out as --config.
  const Case cases[] = {
      {"cfg", {"--config=" + config}, false, base + " --config=" + config},
      {"env", {}, true, base + " --config=" + config},
      {"proxy",
       {"--enable-http-proxy=http://127.0.0.1:3128"},
       false,
       base + " --enable-http-proxy=http://127.0.0.1:3128"},
      {"test", {"--enable-test-environment"}, false, base + " --enable-test-environment"},
      {"all",
       {"--enable-test-environment", "--enable-http-proxy=socks5://127.0.0.1:1080",
        "--config=" + config},
       false,
       base + " --enable-test-environment --enable-http-proxy=socks5://127.0.0.1:1080 --config=" +
           config},
  };
  for (const Case& one : cases) {
    QProcessEnvironment environment = Environment(false);
    // A fresh environment each round, so QUILLET_CONFIG reaches only the env case.
    if (one.config_from_environment) environment.insert("QUILLET_CONFIG", config);
    QStringList arguments = {base};
    arguments += one.switches;
    arguments += {"schedule", "restart", "--at", "04:30", "--name", one.name};
    const CliRun run = RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment);
    ASSERT_EQ(run.exit_code, 0) << one.name << ": " << run.err.toStdString();
    QFile service(
        QDir(UnitFolder())
            .filePath(QStringLiteral("quillet-restart-%1.service").arg(QLatin1String(one.name))));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly)) << one.name;
    const QString text = QString::fromUtf8(service.readAll());
    EXPECT_TRUE(
        text.contains(QStringLiteral("\nExecStart=%1 restart --yes %2 --scheduled\n")
                          .arg(QFileInfo(QUILLET_CLI_PATH).absoluteFilePath(), one.expected)))
        << one.name << ":\n"
        << text.toStdString();
  }
  // Only the units of the last case, which holds every switch, are verified.
  Verify({"quillet-restart-all.timer", "quillet-restart-all.service"});
}

// The warned restart's switches given to schedule restart go into the unit's command, where the
// scheduled restart reads them; the owner's words stay one argument.
TEST_F(ScheduleTest, TheUnitKeepsTheWarnedRestartSwitches) {
  StartStore();
  ASSERT_EQ(Cli({"login", "--remember"}, true).exit_code, 0);
  const CliRun run = Cli({"schedule", "restart", "--at", "04:30", "--countdown", "10m", "--message",
                          "Back at 5%", "--when-empty", "--max-wait=30m"},
                         false);
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  QFile service(QDir(UnitFolder()).filePath("quillet-restart-0430.service"));
  ASSERT_TRUE(service.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(service.readAll());
  // The message has a space, so it stands quoted as one argument; its % is doubled because systemd
  // reads % as a specifier. The countdown given as two words is written as --countdown=10m.
  EXPECT_TRUE(
      text.contains(QStringLiteral("\nExecStart=%1 restart --yes --api-base-url=%2 "
                                   "--countdown=10m \"--message=Back at 5%%\" "
                                   "--when-empty --max-wait=30m --scheduled\n")
                        .arg(QFileInfo(QUILLET_CLI_PATH).absoluteFilePath(), emulator_.base_url())))
      << text.toStdString();
  Verify({"quillet-restart-0430.timer", "quillet-restart-0430.service"});
  // Scheduling sends no restart.
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 0);
}

TEST_F(ScheduleTest, ValuesThatCouldAddUnitLinesAreRefused) {
  StartStore();
  ASSERT_EQ(Cli({"login", "--remember"}, true).exit_code, 0);
  // Each value would break the unit text or its path: newlines in the time, days, name or message,
  // a quote in the message, an hour of 24, seconds, an unknown day, a space or ../ in the name, no
  // --at, a bad countdown, --max-wait without --when-empty, or a path given to remove.
  const QStringList cases[] = {
      {"schedule", "restart", "--at", "24:00"},
      {"schedule", "restart", "--at", "04:30\nExecStartPre=/bin/true"},
      {"schedule", "restart", "--at", "04:30:00"},
      {"schedule", "restart", "--at", "04:30", "--days", "mon,funday"},
      {"schedule", "restart", "--at", "04:30", "--days", "mon\nOnCalendar=minutely"},
      {"schedule", "restart", "--at", "04:30", "--name", "a b"},
      {"schedule", "restart", "--at", "04:30", "--name", "x\n[Service]"},
      {"schedule", "restart", "--at", "04:30", "--name", "../../evil"},
      {"schedule", "restart", "--days", "mon"},
      {"schedule", "restart", "--at", "04:30", "--countdown", "soon"},
      {"schedule", "restart", "--at", "04:30", "--max-wait", "1h"},  // without --when-empty
      {"schedule", "restart", "--at", "04:30", "--countdown", "1m", "--message",
       "hi\"\nExecStartPre=/bin/true"},
      {"schedule", "remove", "../quillet-restart-x"},
  };
  for (const QStringList& arguments : cases) {
    const CliRun run = Cli(arguments, false);
    EXPECT_NE(run.exit_code, 0) << arguments.join(' ').toStdString();
  }
  // The unit folder may exist, but no file may be in it.
  EXPECT_FALSE(QFileInfo::exists(UnitFolder()) && !QDir(UnitFolder()).isEmpty());
}

}  // namespace
}  // namespace quillet
