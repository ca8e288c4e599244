// quillet-cli's notifications, run as the real program against the supplier emulator, a fake
// desktop notification service on a private D-Bus session and a loopback HTTPS webhook with the
// test CA: the webhook address kept owner-only and never shown; the test message in the chat
// shape; every unattended event (scheduled restarts of each verdict, the serial refused, the
// watch's high load and its restart) against what arrives on each channel, with the switches;
// nothing for a restart by hand; and a failing service or webhook that never changes a verdict.
#include "platform/single_instance.h"
#include "platform/window_wake.h"
#include "support/bounded_wait.h"
#include "support/cli_run.h"
#include "support/game_api_emulator.h"
#include "support/notification_service.h"
#include "support/supplier_emulator.h"
#include "support/webhook_sink.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <optional>

namespace quillet {
namespace {

using test::CliRun;
using test::Fault;
using test::NotificationService;
using test::RunCli;
using test::SupplierEmulator;
using test::WebhookSink;

constexpr char kCli[] = QUILLET_CLI_PATH;

QStringList FilesHolding(const QString& folder, const QString& secret) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files << QFileInfo(QString::fromLatin1(kCli)).dir().filePath("quillet-cli.log");
  QStringList holding;
  for (const QString& path : files) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8())) holding << path;
  }
  return holding;
}

// The webhook's titles, sorted: messages go out side by side and may arrive in any order.
QStringList Titles(const QList<QJsonObject>& messages) {
  QStringList titles;
  for (const QJsonObject& message : messages)
    titles << message["embeds"].toArray()[0].toObject()["title"].toString();
  titles.sort();
  return titles;
}

QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

QStringList Summaries(const QList<QJsonObject>& calls) {
  QStringList summaries;
  for (const QJsonObject& call : calls) summaries << call["summary"].toString();
  return summaries;
}

class NotifyCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    ASSERT_TRUE(sink_.started()) << sink_.error().toStdString();
    ASSERT_TRUE(QDir(home_.path()).mkpath("runtime"));
    ASSERT_TRUE(QFile::setPermissions(home_.filePath("runtime"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner));
    QFile config(home_.filePath("test.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[tls]\nextra_ca_file=" + SupplierEmulator::CaFile().toUtf8() + "\n");
  }

  // The environment of a run: its own state folder `state` (the restart cool-down and the
  // notification settings live there), the desktop service `desktop` or no session bus; `serial`
  // "-" for none.
  QProcessEnvironment Environment(const QString& state, const NotificationService* desktop,
                                  const QString& serial = {}) const {
    QProcessEnvironment environment =
        test::CliEnvironment(home_.path(), serial.isEmpty() ? emulator_.serial()
                                           : serial == "-"  ? QString()
                                                            : serial);
    environment.insert("HOME", home_.path());
    environment.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
    environment.insert("XDG_STATE_HOME", home_.filePath(state));
    environment.insert("QUILLET_CONFIG", home_.filePath("test.conf"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS",
                       "unix:path=" + home_.filePath("runtime/no-session-bus"));
    if (desktop) desktop->AddTo(&environment);
    return environment;
  }

  CliRun Cli(const QStringList& arguments, const QProcessEnvironment& environment) const {
    return RunCli(kCli, QStringList{"--api-base-url=" + emulator_.base_url()} + arguments,
                  environment);
  }

  QTemporaryDir home_;
  SupplierEmulator emulator_;
  WebhookSink sink_{home_.path()};
};

TEST_F(NotifyCli, TheWebhookAddressIsKeptOwnerOnlyAndShownMasked) {
  const QProcessEnvironment environment = Environment("state", nullptr);
  for (const QString& refused :
       {QStringLiteral("http://example.com/api/webhooks/1/abc"),
        QStringLiteral("https://user:pw@example.com/hook"),
        QStringLiteral("ftp://example.com/hook"), QStringLiteral("hook")}) {
    const CliRun run = Cli({"notify", "webhook", refused}, environment);
    EXPECT_EQ(run.exit_code, 2) << refused.toStdString();
    EXPECT_FALSE(QFile::exists(home_.filePath("state/quillet/notify.json")));
  }
  const CliRun set = Cli({"notify", "webhook", sink_.url()}, environment);
  ASSERT_EQ(set.exit_code, 0) << set.err.toStdString();
  EXPECT_TRUE(set.out.contains(QStringLiteral("https://127.0.0.1/\u2026")))
      << set.out.toStdString();

  const QString file = home_.filePath("state/quillet/notify.json");
  EXPECT_EQ(QFileInfo(file).permissions() & 0x7077,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(QFileInfo(home_.filePath("state/quillet")).permissions() & 0x7077,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  const CliRun show = Cli({"notify", "show"}, environment);
  ASSERT_EQ(show.exit_code, 0);
  EXPECT_TRUE(show.out.contains(QStringLiteral("webhook: https://127.0.0.1/\u2026\n")))
      << show.out.toStdString();
  EXPECT_TRUE(show.out.contains("desktop notifications: no service in this session"));
  const CliRun json = Cli({"notify", "show", "--json"}, environment);
  const QJsonObject shown = QJsonDocument::fromJson(json.out.toUtf8()).object();
  EXPECT_EQ(shown["webhook"].toString(), QStringLiteral("https://127.0.0.1/\u2026"));
  EXPECT_EQ(shown["switches"].toObject().size(), 8);
  EXPECT_FALSE(shown["switches"].toObject()["players"].toBool());  // off until switched on

  // The test message reaches the address stored, in the chat shape.
  const CliRun sent = Cli({"notify", "test"}, environment);
  EXPECT_EQ(sent.exit_code, 0) << sent.err.toStdString();
  QStringList paths;
  const QList<QJsonObject> messages = sink_.Messages(&paths);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(paths[0], "/api/webhooks/42/" + WebhookSink::SecretPart());
  EXPECT_EQ(messages[0]["username"].toString(), "quillet");
  const QJsonObject embed = messages[0]["embeds"].toArray()[0].toObject();
  EXPECT_EQ(embed["title"].toString(), "quillet test message");
  EXPECT_FALSE(embed["description"].toString().isEmpty());
  EXPECT_EQ(embed["color"].toInt(), 0x8A8A8A);

  // Only the settings file holds the address: no output, no log.
  for (const CliRun& run : {set, show, json, sent}) {
    EXPECT_FALSE(run.out.contains(WebhookSink::SecretPart()));
    EXPECT_FALSE(run.err.contains(WebhookSink::SecretPart()));
  }
  EXPECT_EQ(FilesHolding(home_.filePath("state"), WebhookSink::SecretPart()), QStringList{file});
}

TEST_F(NotifyCli, ATestMessageThatIsRefusedSaysWhy) {
  WebhookSink refusing(home_.path(), 500);
  ASSERT_TRUE(refusing.started());
  const QProcessEnvironment environment = Environment("state", nullptr);
  const CliRun none = Cli({"notify", "test"}, environment);
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_TRUE(none.err.contains("no webhook is set")) << none.err.toStdString();
  ASSERT_EQ(Cli({"notify", "webhook", refusing.url()}, environment).exit_code, 0);
  const CliRun sent = Cli({"notify", "test"}, environment);
  EXPECT_EQ(sent.exit_code, 1);
  EXPECT_TRUE(sent.err.contains("HTTP 500")) << sent.err.toStdString();
  EXPECT_EQ(refusing.Messages().size(), 1);
  EXPECT_FALSE(sent.err.contains(WebhookSink::SecretPart()));
}

// Each kind of unattended restart and what it tells, on the desktop and to the webhook alike.
TEST_F(NotifyCli, ScheduledRestartsAreToldAsTheyEnded) {
  NotificationService desktop(home_.path());
  ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
  struct Case {
    const char* name;
    QStringList arguments;
    std::optional<Fault> fault;  // on ServerReboot
    QString serial;              // the emulator's when empty, none for "-"
    int runs;                    // the restart run this many times in a row
    int exit_code;               // of the last run
    QStringList told;            // the titles, in order, on both channels
  };
  const QStringList scheduled = {"restart", "--yes", "--scheduled"};
  const Case cases[] = {
      {"done", scheduled, std::nullopt, {}, 1, 0, {"Restart by the schedule: done"}},
      {"failed",
       scheduled,
       Fault::ErrorCommon(500, "Busy"),
       {},
       1,
       1,
       {"Restart by the schedule: failed"}},
      {"no answer",
       scheduled,
       Fault::Drop(),
       {},
       1,
       1,
       {"Restart by the schedule: may have been carried out"}},
      {"serial refused",
       scheduled,
       std::nullopt,
       "NOT-THE-SERIAL",
       1,
       1,
       {"Restart by the schedule: failed", "Serial refused"}},
      {"cool-down",
       scheduled,
       std::nullopt,
       {},
       2,
       1,
       {"Restart by the schedule: done", "Restart by the schedule: not yet allowed (cool-down)"}},
      {"by hand", {"restart", "--yes"}, std::nullopt, {}, 1, 0, {}},
      // No serial: none in the environment and no secret store to remember one.
      {"no serial", scheduled, std::nullopt, "-", 1, 2, {"Restart by the schedule: not started"}},
  };
  int desktop_seen = 0;
  int webhook_seen = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    ASSERT_TRUE(emulator_.ClearFaults());
    if (one.fault) {
      ASSERT_TRUE(emulator_.SetFault("ServerReboot", *one.fault));
    }
    const QString state =
        QStringLiteral("state-") + QString::fromLatin1(one.name).replace(' ', '-');
    const QProcessEnvironment environment = Environment(state, &desktop, one.serial);
    ASSERT_EQ(Cli({"notify", "webhook", sink_.url()}, environment).exit_code, 0);
    CliRun run;
    for (int i = 0; i < one.runs; ++i) run = Cli(one.arguments, environment);
    EXPECT_EQ(run.exit_code, one.exit_code) << run.err.toStdString();
    // The program has ended: whatever it sent has arrived.
    const QList<QJsonObject> calls = desktop.Calls().mid(desktop_seen);
    const QList<QJsonObject> messages = sink_.Messages().mid(webhook_seen);
    desktop_seen += calls.size();
    webhook_seen += messages.size();
    EXPECT_EQ(Summaries(calls), one.told);
    EXPECT_EQ(Titles(messages), Sorted(one.told));
    for (const QJsonObject& call : calls) {
      EXPECT_EQ(call["app_name"].toString(), "quillet");
      EXPECT_EQ(call["app_icon"].toString(), "io.github.quillet.Quillet");  // the installed icon
      EXPECT_TRUE(call["actions"].toArray().contains(QJsonValue("default")));
    }
    if (one.fault && one.fault->status == 500) {
      EXPECT_EQ(calls.value(0)["body"].toString(), "Busy");
    }
  }
}

// The same scheduled restart with every state of the channels: the same verdict and output, a
// failing channel named once.
TEST_F(NotifyCli, AFailingServiceOrWebhookNeverChangesTheVerdict) {
  NotificationService failing(home_.path(), NotificationService::Answer::kError);
  ASSERT_TRUE(failing.started()) << failing.error().toStdString();
  WebhookSink refusing(home_.path(), 500);
  ASSERT_TRUE(refusing.started());
  struct Channels {
    const char* name;
    const NotificationService* desktop;
    QString webhook;  // none when empty
    int named;        // failures named on stderr
  };
  const Channels channels[] = {
      {"none", nullptr, {}, 0},
      {"failing service, refusing webhook", &failing, refusing.url(), 2},
      {"no service, webhook down", nullptr, "https://127.0.0.1:1/api/webhooks/1/gone", 1},
  };
  const std::optional<Fault> faults[] = {std::nullopt, Fault::ErrorCommon(500, "Busy")};
  int state = 0;
  for (const std::optional<Fault>& fault : faults) {
    ASSERT_TRUE(emulator_.ClearFaults());
    if (fault) {
      ASSERT_TRUE(emulator_.SetFault("ServerReboot", *fault));
    }
    std::optional<CliRun> baseline;
    for (const Channels& channel : channels) {
      SCOPED_TRACE(std::string(channel.name) + (fault ? ", reboot fails" : ", reboot done"));
      const QProcessEnvironment environment =
          Environment(QStringLiteral("verdict-%1").arg(++state), channel.desktop);
      if (!channel.webhook.isEmpty()) {
        ASSERT_EQ(Cli({"notify", "webhook", channel.webhook}, environment).exit_code, 0);
      }
      const CliRun run = Cli({"restart", "--yes", "--scheduled"}, environment);
      QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
      const qsizetype named = lines.removeIf([](const QString& line) {
        return line.startsWith("The notification webhook failed") ||
               line.startsWith("The desktop notification service failed");
      });
      EXPECT_EQ(named, channel.named) << run.err.toStdString();
      if (!baseline) {
        baseline = run;
        EXPECT_EQ(run.exit_code, fault ? 1 : 0);
        // With no service and no webhook a scheduled run says exactly what a run by hand says.
        const CliRun by_hand = Cli({"restart", "--yes"},
                                   Environment(QStringLiteral("verdict-%1").arg(++state), nullptr));
        EXPECT_EQ(by_hand.exit_code, run.exit_code);
        EXPECT_EQ(by_hand.out, run.out);
        EXPECT_EQ(by_hand.err, run.err);
        continue;
      }
      EXPECT_EQ(run.exit_code, baseline->exit_code);
      EXPECT_EQ(run.out, baseline->out);
      EXPECT_EQ(lines.join('\n'), baseline->err.trimmed());
      EXPECT_FALSE(run.err.contains(WebhookSink::SecretPart()));
    }
  }
  EXPECT_EQ(refusing.Messages().size(), 2);
  EXPECT_EQ(failing.Calls().size(), 2);
}

// A running watch, read until a line arrives.
class Watch {
 public:
  Watch(const QProcessEnvironment& environment, const QStringList& arguments) {
    process_.setProcessEnvironment(environment);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start(QString::fromLatin1(kCli), arguments);
  }
  ~Watch() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  bool WaitForLine(const QString& text) {
    return test::WaitFor([&] {
             process_.waitForReadyRead(50);
             out_ += QString::fromUtf8(process_.readAllStandardOutput());
             return out_.contains(text) || process_.state() == QProcess::NotRunning;
           }) &&
           out_.contains(text);
  }
  int Interrupt() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
    EXPECT_TRUE(process_.waitForFinished(30000));
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  const QString& out() const { return out_; }
  // What the program said on standard error, and how it ended: to tell a crash from a refusal.
  QString ending() {
    return QStringLiteral("exit status %1, code %2, standard error:\n%3")
        .arg(int(process_.exitStatus()))
        .arg(process_.exitCode())
        .arg(QString::fromUtf8(process_.readAllStandardError()));
  }

 private:
  QProcess process_;
  QString out_;
};

// The watch's events against what arrives, with the switches as the owner set them.
TEST_F(NotifyCli, TheWatchTellsTheHighLoadAndItsRestart) {
  NotificationService desktop(home_.path());
  ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
  ASSERT_TRUE(emulator_.SetMemoryPercent(95));
  struct Case {
    const char* name;
    QStringList switched_off;
    QStringList told;
  };
  const Case cases[] = {
      {"defaults", {}, {"Server load high", "Restart by the watch: done"}},
      {"load_high off", {"load_high"}, {"Restart by the watch: done"}},
      {"restart off", {"restart"}, {"Server load high"}},
  };
  int desktop_seen = 0;
  int webhook_seen = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const QProcessEnvironment environment = Environment(
        QStringLiteral("watch-") + QString::number(desktop_seen + webhook_seen), &desktop);
    ASSERT_EQ(Cli({"notify", "webhook", sink_.url()}, environment).exit_code, 0);
    for (const QString& kind : one.switched_off)
      ASSERT_EQ(Cli({"notify", "off", kind}, environment).exit_code, 0);
    {
      Watch watch(environment, {"--api-base-url=" + emulator_.base_url(), "status", "--watch",
                                "--interval=1", "--restart-above=90", "--yes"});
      ASSERT_TRUE(watch.WaitForLine("Server restart successful")) << watch.out().toStdString();
      EXPECT_EQ(watch.Interrupt(), 0) << watch.ending().toStdString();
    }
    const QList<QJsonObject> calls = desktop.Calls().mid(desktop_seen);
    const QList<QJsonObject> messages = sink_.Messages().mid(webhook_seen);
    desktop_seen += calls.size();
    webhook_seen += messages.size();
    EXPECT_EQ(Summaries(calls), one.told);
    EXPECT_EQ(Titles(messages), Sorted(one.told));
    if (!messages.isEmpty() && one.told[0] == "Server load high") {
      EXPECT_EQ(messages[0]["embeds"].toArray()[0].toObject()["color"].toInt(), 0xED9027);
    }
  }
}

// A watch ended with Ctrl+C while the desktop's answer to its last notification is still to come:
// the program waits for it, names the service's failure once, and ends as asked.
TEST_F(NotifyCli, AWatchEndedBeforeTheDesktopAnsweredWaitsForTheAnswer) {
  NotificationService late(home_.path(), NotificationService::Answer::kLateError);
  ASSERT_TRUE(late.started()) << late.error().toStdString();
  ASSERT_TRUE(emulator_.SetMemoryPercent(95));
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const QProcessEnvironment environment = Environment(QStringLiteral("late-%1").arg(run), &late);
    // Only the restart is told: its notification goes out as the restart's line is printed.
    ASSERT_EQ(Cli({"notify", "off", "load_high"}, environment).exit_code, 0);
    Watch watch(environment, {"--api-base-url=" + emulator_.base_url(), "status", "--watch",
                              "--interval=1", "--restart-above=90", "--yes"});
    ASSERT_TRUE(watch.WaitForLine("Server restart successful")) << watch.out().toStdString();
    const int code = watch.Interrupt();
    const QString ending = watch.ending();
    EXPECT_EQ(code, 0) << ending.toStdString();
    EXPECT_EQ(ending.count("The desktop notification service failed: the test service refuses "
                           "every notification."),
              1)
        << ending.toStdString();
    EXPECT_EQ(late.Calls().size(), run + 1);
  }
}

// A click on one of the watch's notifications brings a running window to the front: the watch
// sends the wake request a second start of the window sends.
TEST_F(NotifyCli, AClickOnAWatchNotificationWakesTheRunningWindow) {
  int argc = 1;
  char name[] = "cli_notify_tests";
  char* argv[] = {name, nullptr};
  std::optional<QCoreApplication> application;
  if (!QCoreApplication::instance()) application.emplace(argc, argv);
  NotificationService desktop(home_.path());
  ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
  ASSERT_TRUE(emulator_.SetMemoryPercent(95));
  // This user's window runs and listens.
  SingleInstance window(QString::fromLatin1(kWindowClassName), home_.filePath("runtime"));
  ASSERT_EQ(window.Acquire(), SingleInstance::Outcome::kFirst);
  int wakes = 0;
  ASSERT_TRUE(window.Listen([&] { ++wakes; }));

  Watch watch(Environment("click", &desktop),
              {"--api-base-url=" + emulator_.base_url(), "status", "--watch", "--interval=1",
               "--restart-above=90", "--yes"});
  ASSERT_TRUE(test::WaitFor([&] { return !desktop.Calls().isEmpty(); }))
      << watch.out().toStdString();
  EXPECT_EQ(wakes, 0) << "the window comes forward only on a click";
  ASSERT_TRUE(desktop.Click(1));
  EXPECT_TRUE(test::WaitFor([&] { return wakes == 1; }));
  EXPECT_EQ(watch.Interrupt(), 0) << watch.ending().toStdString();
}

// A watch whose serial the supplier refuses tells it once, however many readings fail.
TEST_F(NotifyCli, TheWatchTellsARefusedSerialOnce) {
  NotificationService desktop(home_.path());
  ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
  const QProcessEnvironment environment = Environment("watch-refused", &desktop, "NOT-THE-SERIAL");
  ASSERT_EQ(Cli({"notify", "webhook", sink_.url()}, environment).exit_code, 0);
  const auto readings = [&] {
    int count = 0;
    for (const auto& entry : emulator_.Journal()) count += entry.endpoint == "ServerMemory";
    return count;
  };
  {
    Watch watch(environment,
                {"--api-base-url=" + emulator_.base_url(), "status", "--watch", "--interval=1"});
    ASSERT_TRUE(desktop.WaitForCalls(1));
    ASSERT_TRUE(test::WaitFor([&] { return readings() >= 3; }));
    EXPECT_EQ(watch.Interrupt(), 0);
  }
  EXPECT_EQ(Summaries(desktop.Calls()), QStringList{"Serial refused"});
  EXPECT_EQ(Titles(sink_.Messages()), QStringList{"Serial refused"});
}

// With the game link, the watch's joins and leaves are told only once the owner switched them on.
TEST_F(NotifyCli, JoinsAndLeavesAreToldOnlyWhenSwitchedOn) {
  NotificationService desktop(home_.path());
  ASSERT_TRUE(desktop.started()) << desktop.error().toStdString();
  test::GameApiEmulator game;
  ASSERT_TRUE(game.started()) << game.error().toStdString();
  ASSERT_TRUE(game.SetPassword("Pw-notify-1"));
  const QProcessEnvironment environment = Environment("players", &desktop);
  ASSERT_TRUE(QDir().mkpath(home_.filePath("players/quillet")));
  QFile settings(home_.filePath("players/quillet/VardoPalServerConfig.ini"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write(QStringLiteral("[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(AdminPassword="
                                "\"Pw-notify-1\",RESTAPIEnabled=True,RESTAPIPort=%1)\n")
                     .arg(game.port())
                     .toUtf8());
  settings.close();
  const CliRun link = Cli({"game", "link", "127.0.0.1"}, environment);
  ASSERT_EQ(link.exit_code, 0) << link.err.toStdString();
  ASSERT_EQ(Cli({"notify", "webhook", sink_.url()}, environment).exit_code, 0);
  ASSERT_TRUE(game.Join("Ann", "steam_1", 9));
  ASSERT_TRUE(game.Loaded("steam_1"));
  struct Case {
    const char* name;
    bool switched_on;
    const char* joining;  // joins, then Ann leaves and comes back
    QStringList told;
  };
  const Case cases[] = {
      {"off at first", false, "Bob", {}},
      {"switched on", true, "Cid", {"Player joined", "Player left"}},
  };
  int seen = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    if (one.switched_on) {
      ASSERT_EQ(Cli({"notify", "on", "players"}, environment).exit_code, 0);
    }
    const QString id = QStringLiteral("steam_") + QLatin1String(one.joining);
    {
      Watch watch(environment,
                  {"--api-base-url=" + emulator_.base_url(), "status", "--watch", "--interval=1"});
      ASSERT_TRUE(watch.WaitForLine("Online: ")) << watch.out().toStdString();
      ASSERT_TRUE(game.Join(QLatin1String(one.joining), id, 3));
      ASSERT_TRUE(game.Loaded(id));
      ASSERT_TRUE(watch.WaitForLine(" joined")) << watch.out().toStdString();
      ASSERT_TRUE(game.Leave(id));
      ASSERT_TRUE(watch.WaitForLine(" left")) << watch.out().toStdString();
      EXPECT_EQ(watch.Interrupt(), 0);
    }
    const QList<QJsonObject> calls = desktop.Calls().mid(seen);
    seen += calls.size();
    EXPECT_EQ(Summaries(calls), one.told);
    if (!calls.isEmpty()) {
      EXPECT_TRUE(calls[0]["body"].toString().contains(QLatin1String(one.joining)));
    }
  }
  EXPECT_EQ(Titles(sink_.Messages()), Sorted(cases[1].told));
}

}  // namespace
}  // namespace quillet
