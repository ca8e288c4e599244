// quillet-cli as a real process against the supplier emulator: texts, exit codes, --json,
// confirmations and --yes, the serial's sources and unusable proxies or base URLs, the numbered
// save list with times, and rollback by name or number. What was sent
// is read from the emulator's journal. Test thread only.
#include "support/cli_run.h"
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::Fault;
using test::RunCli;
using test::SupplierEmulator;

// Each test gets a fresh temporary home folder and a started emulator. Cli points the program at
// the emulator by prepending --api-base-url, unless use_emulator is false. It passes the
// emulator's serial through the environment, unless with_serial is false.
class CliProcess : public ::testing::Test {
 protected:
  // Stops the test when the emulator failed to start, showing the emulator's own error.
  void SetUp() override { ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString(); }

  CliRun Cli(QStringList arguments, bool with_serial = true, bool use_emulator = true) {
    // Prepended, so a test's own --api-base-url later in the list still comes after it.
    if (use_emulator) arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments,
                  CliEnvironment(home_.path(), with_serial ? emulator_.serial() : QString()));
  }

  // The next run stands for one more than three minutes after the last restart: the shared
  // cool-down's record in the state folder goes.
  void ForgetLastRestart() { QFile::remove(home_.filePath("state/quillet/last-restart")); }

  // The CLI's home folder; the state folder with the last-restart record lies under it.
  QTemporaryDir home_;
  SupplierEmulator emulator_;
};

// The three percents reach the three texts: 45 low, 61 moderate, 85 overloaded. Each run sends one
// request, so the journal holds three entries, and the first must hit the memory path with no
// protocol violations. A 500 HTML fault then gives exit 1 and a fixed text on stderr.
TEST_F(CliProcess, StatusPrintsTheWindowsLoadText) {
  const std::pair<int, QString> cases[] = {
      {45, QStringLiteral("Server load low 45%\n")},
      {61, QStringLiteral("Server load is moderate 61%\n")},
      {85, QStringLiteral("The server is overloaded,  'Restart the server immediately' 85%\n")},
  };
  for (const auto& [percent, text] : cases) {
    ASSERT_TRUE(emulator_.SetMemoryPercent(percent));
    const CliRun run = Cli({QStringLiteral("status")});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, text);
  }
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 3);
  EXPECT_EQ(journal[0].target, QStringLiteral("/api/pw_supplier/v1/server/memory"));
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();

  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerMemory"), Fault::Html(500)));
  const CliRun failed = Cli({QStringLiteral("status")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err.trimmed(), QStringLiteral("Failed to obtain server information"));
}

// The supplier can only report 0 to 100; anything else is a failed reading, not a load.
TEST_F(CliProcess, StatusRefusesAPercentOutsideZeroToHundred) {
  // Values just past each end of the range, and further out, each fail. With --json they give the
  // failure message and no memory_percent field. 0 is the lower edge and still reads as low.
  for (const int percent : {-5, -1, 101, 150}) {
    ASSERT_TRUE(emulator_.SetMemoryPercent(percent));
    const CliRun run = Cli({QStringLiteral("--json"), QStringLiteral("status")});
    EXPECT_EQ(run.exit_code, 1) << percent;
    const QJsonObject reply = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(reply.value(QStringLiteral("message")).toString(),
              QStringLiteral("Failed to obtain server information"))
        << percent;
    EXPECT_FALSE(reply.contains(QStringLiteral("memory_percent"))) << percent;
  }
  ASSERT_TRUE(emulator_.SetMemoryPercent(0));
  const CliRun zero = Cli({QStringLiteral("status")});
  EXPECT_EQ(zero.exit_code, 0);
  EXPECT_EQ(zero.out, QStringLiteral("Server load low 0%\n"));
}

// login sends TokenVerify and then ServerMemory; with --json it prints ok, memory_percent and the
// load text. A failure body that carries a message shows that message, while HTML or empty bodies
// show the connection text.
TEST_F(CliProcess, LoginChecksTheSerialThenReadsTheLoad) {
  ASSERT_TRUE(emulator_.SetMemoryPercent(30));
  const CliRun ok = Cli({QStringLiteral("login"), QStringLiteral("--json")});
  EXPECT_EQ(ok.exit_code, 0) << ok.err.toStdString();
  const QJsonObject object = QJsonDocument::fromJson(ok.out.toUtf8()).object();
  EXPECT_EQ(object.value(QStringLiteral("ok")).toBool(), true);
  EXPECT_EQ(object.value(QStringLiteral("memory_percent")).toInt(), 30);
  EXPECT_EQ(object.value(QStringLiteral("message")).toString(),
            QStringLiteral("Server load low 30%"));
  auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 2);
  EXPECT_EQ(journal[0].endpoint, QStringLiteral("TokenVerify"));
  EXPECT_EQ(journal[1].endpoint, QStringLiteral("ServerMemory"));

  const std::pair<Fault, QString> failures[] = {
      {Fault::ErrorCommon(401, QStringLiteral("Serial not found")),
       QStringLiteral("Serial not found")},
      {Fault::Html(502), QStringLiteral("Failed to connect to server. Please try again later.")},
      {Fault::Empty(500), QStringLiteral("Failed to connect to server. Please try again later.")},
  };
  for (const auto& [fault, text] : failures) {
    // Reset clears the journal and faults, so the count of 1 below counts only this run's
    // TokenVerify.
    ASSERT_TRUE(emulator_.Reset());
    ASSERT_TRUE(emulator_.SetFault(QStringLiteral("TokenVerify"), fault));
    const CliRun run = Cli({QStringLiteral("login")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.trimmed(), text);
    EXPECT_EQ(emulator_.Journal().size(), 1);  // no load reading after a failed login
  }
}

// Without a terminal to confirm on, each destructive command exits 2 unless --yes is given, and
// nothing reaches the server. With --yes, restart and delete each reach the emulator once.
TEST_F(CliProcess, RestartAndDeleteNeedYesWithoutATerminal) {
  for (const QStringList& command :
       {QStringList{QStringLiteral("restart")},
        QStringList{QStringLiteral("saves"), QStringLiteral("delete")},
        QStringList{QStringLiteral("saves"), QStringLiteral("rollback"), QStringLiteral("W")}}) {
    const CliRun refused = Cli(command);
    EXPECT_EQ(refused.exit_code, 2) << command.join(' ').toStdString();
  }
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  const CliRun restart = Cli({QStringLiteral("--yes"), QStringLiteral("restart")});
  EXPECT_EQ(restart.exit_code, 0) << restart.err.toStdString();
  EXPECT_EQ(restart.out.trimmed(),
            QStringLiteral("Server restart successful. Please try to reconnect in 5-10 minutes."));
  // Delete follows the restart at once, so the record left by the restart is removed first.
  ForgetLastRestart();
  const CliRun deleted =
      Cli({QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("delete")});
  EXPECT_EQ(deleted.exit_code, 0) << deleted.err.toStdString();
  EXPECT_EQ(deleted.out.trimmed(), QStringLiteral("Archive deleted successfully"));
  const QJsonObject state = emulator_.State();
  EXPECT_EQ(state.value(QStringLiteral("reboots")).toInt(), 1);
  EXPECT_EQ(state.value(QStringLiteral("deletes")).toInt(), 1);
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 2);
  // The expected target starts with two slashes; the journal records the path exactly as sent.
  EXPECT_EQ(journal[1].target, QStringLiteral("//api/pw_supplier/v1/server/delete/onfile"));

  // A 409 error that carries a message puts that message on stderr with exit 1.
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerReboot"),
                                 Fault::ErrorCommon(409, QStringLiteral("Server busy"))));
  ForgetLastRestart();
  const CliRun busy = Cli({QStringLiteral("--yes"), QStringLiteral("restart")});
  EXPECT_EQ(busy.exit_code, 1);
  EXPECT_EQ(busy.err.trimmed(), QStringLiteral("Server busy"));
}

// Saves are numbered from 1 in the server's order, not sorted. Rollback by name fetches a fresh
// list, finds the name and sends that save's pwd form-encoded; an unknown name exits 1 after the
// list.
TEST_F(CliProcess, SavesListAndRollbackByName) {
  ASSERT_TRUE(emulator_.SetSaves({{QStringLiteral("Zeta world"), QStringLiteral("z/1")},
                                  {QStringLiteral("Alpha world"), QStringLiteral("a+2 ~")}}));
  const CliRun list = Cli({QStringLiteral("saves"), QStringLiteral("list")});
  EXPECT_EQ(list.exit_code, 0) << list.err.toStdString();
  EXPECT_EQ(list.out, QStringLiteral("1  Zeta world\n2  Alpha world\n"));  // the server's order

  const CliRun json =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("list")});
  const QJsonArray names =
      QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("saves")).toArray();
  EXPECT_EQ(names, QJsonArray({QStringLiteral("Zeta world"), QStringLiteral("Alpha world")}));

  const CliRun missing = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                              QStringLiteral("rollback"), QStringLiteral("Beta")});
  EXPECT_EQ(missing.exit_code, 1);
  const CliRun rollback = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                               QStringLiteral("rollback"), QStringLiteral("Alpha world")});
  EXPECT_EQ(rollback.exit_code, 0) << rollback.err.toStdString();
  EXPECT_EQ(rollback.out.trimmed(),
            QStringLiteral("Successful, server restart is expected to take 5~10 minutes"));
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 5);  // list, list, list (missing), list, rollback
  // "+" and the space are percent-encoded as %2B and %20 while "~" is left as is; the emulator
  // decodes the body back to the raw pwd "a+2 ~".
  EXPECT_EQ(journal[4].body, QByteArray("saved_game_pwd=a%2B2%20~"));
  EXPECT_EQ(emulator_.State().value(QStringLiteral("last_rollback_pwd")).toString(),
            QStringLiteral("a+2 ~"));

  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameList"), Fault::Html(500)));
  const CliRun failed = Cli({QStringLiteral("saves"), QStringLiteral("list")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err.trimmed(), QStringLiteral("Failed to get server archive!"));
}

// Each line shows the index, the name, the time read from the name and "(newest)" on the latest.
// Names beginning with auto_ followed by 14 digits are read as times, and the later of the two is
// marked newest even though it is listed first. "manual" gives no time, so its time is null in the
// JSON.
TEST_F(CliProcess, SavesListShowsTimesAndMarksTheNewest) {
  // The emulator's start saves are named after their times.
  const CliRun list = Cli({QStringLiteral("saves"), QStringLiteral("list")});
  EXPECT_EQ(list.exit_code, 0) << list.err.toStdString();
  EXPECT_EQ(list.out,
            QStringLiteral("1  2024-05-01 12:00:00  made 2024-05-01 12:00:00\n"
                           "2  2024-05-02 08:30:00  made 2024-05-02 08:30:00\n"
                           "3  2024-05-03 21:15:00  made 2024-05-03 21:15:00  (newest)\n"));

  ASSERT_TRUE(emulator_.SetSaves({{QStringLiteral("auto_20240601120000"), QStringLiteral("p1")},
                                  {QStringLiteral("manual"), QStringLiteral("p2")},
                                  {QStringLiteral("auto_20240530120000"), QStringLiteral("p3")}}));
  const CliRun json =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("list")});
  const QJsonArray entries = QJsonDocument::fromJson(json.out.toUtf8())
                                 .object()
                                 .value(QStringLiteral("entries"))
                                 .toArray();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].toObject().value(QStringLiteral("time")).toString(),
            QStringLiteral("2024-06-01 12:00:00"));
  EXPECT_TRUE(entries[0].toObject().value(QStringLiteral("newest")).toBool());
  EXPECT_TRUE(entries[1].toObject().value(QStringLiteral("time")).isNull());
  EXPECT_FALSE(entries[2].toObject().value(QStringLiteral("newest")).toBool());
  EXPECT_EQ(entries[2].toObject().value(QStringLiteral("index")).toInt(), 3);
}

// Two saves share a name, so rollback by that name exits 2 and lists the matching indices, here 1
// and 3. The cases then check --index: 3 and 1 send their pwds, and 4 is past the end of the list
// and exits 1. 0 and "x" are usage errors, as are a name given together with --index and no choice
// at all.
TEST_F(CliProcess, RollbackRefusesAnAmbiguousNameAndTakesAnIndex) {
  ASSERT_TRUE(emulator_.SetSaves({{QStringLiteral("Daily"), QStringLiteral("first")},
                                  {QStringLiteral("Weekly"), QStringLiteral("second")},
                                  {QStringLiteral("Daily"), QStringLiteral("third")}}));
  const CliRun ambiguous = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                                QStringLiteral("rollback"), QStringLiteral("Daily")});
  EXPECT_EQ(ambiguous.exit_code, 2);
  EXPECT_EQ(ambiguous.err.trimmed(),
            QStringLiteral("2 saves are named \"Daily\"; choose one with --index N:\n"
                           "  1  Daily\n  3  Daily"));
  EXPECT_EQ(emulator_.State().value(QStringLiteral("rollbacks")).toInt(), 0);

  const struct {
    QStringList arguments;
    int exit_code;
    const char* pwd;  // sent, or nullptr for nothing sent
  } cases[] = {
      {{QStringLiteral("--index"), QStringLiteral("3")}, 0, "third"},
      {{QStringLiteral("--index=1")}, 0, "first"},
      {{QStringLiteral("--index"), QStringLiteral("4")}, 1, nullptr},
      {{QStringLiteral("--index"), QStringLiteral("0")}, 2, nullptr},
      {{QStringLiteral("--index"), QStringLiteral("x")}, 2, nullptr},
      {{QStringLiteral("--index=2"), QStringLiteral("Weekly")}, 2, nullptr},
      {{}, 2, nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts with zero rollbacks and no restart record, so the state below reflects that
    // case alone.
    ASSERT_TRUE(emulator_.Reset());
    ForgetLastRestart();
    ASSERT_TRUE(emulator_.SetSaves({{QStringLiteral("Daily"), QStringLiteral("first")},
                                    {QStringLiteral("Weekly"), QStringLiteral("second")},
                                    {QStringLiteral("Daily"), QStringLiteral("third")}}));
    const CliRun run = Cli(
        QStringList{QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("rollback")} +
        c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments.join(' ').toStdString() << "\n"
                                          << run.err.toStdString();
    const QJsonObject state = emulator_.State();
    EXPECT_EQ(state.value(QStringLiteral("rollbacks")).toInt(), c.pwd ? 1 : 0);
    if (c.pwd) {
      EXPECT_EQ(state.value(QStringLiteral("last_rollback_pwd")).toString(),
                QString::fromLatin1(c.pwd));
    }
  }
}

// The name carries escape, bell and newline characters. On terminal output each becomes U+FFFD, so
// the name cannot move the cursor or add a line, while JSON output keeps the characters.
TEST_F(CliProcess, SaveNamesArePrintedAsPlainText) {
  ASSERT_TRUE(emulator_.SetSaves(
      {{QStringLiteral("evil\x1b]0;owned\x07\x1b[2Jname\nsecond line"), QStringLiteral("p")}}));
  const CliRun list = Cli({QStringLiteral("saves"), QStringLiteral("list")});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.out,
            QStringLiteral("1  evil\uFFFD]0;owned\uFFFD\uFFFD[2Jname\uFFFDsecond line\n"));
  const CliRun json =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("list")});
  EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8())
                .object()
                .value(QStringLiteral("saves"))
                .toArray()[0]
                .toString(),
            QStringLiteral("evil\x1b]0;owned\x07\x1b[2Jname\nsecond line"))
      << "JSON keeps the name exactly, escaped";
}

// Each case must exit 2 and print its own text as the first stderr line. The cases are a missing
// or unknown command, an extra argument, a serial on the command line, an unknown switch, a bad
// --config and an empty schedule name. None of them reaches the server.
TEST_F(CliProcess, UsageErrorsSendNothing) {
  const QString missing = home_.filePath(QStringLiteral("no-such.conf"));
  struct Case {
    QStringList arguments;
    QString first_line;  // the usage error's text
  };
  const Case cases[] = {
      {{}, QStringLiteral("No command given.")},
      {{QStringLiteral("frobnicate")}, QStringLiteral("Unknown command \"frobnicate\".")},
      {{QStringLiteral("status"), QStringLiteral("extra")},
       QStringLiteral("Unexpected argument \"extra\".")},
      {{QStringLiteral("saves"), QStringLiteral("check"), QStringLiteral("a"), QStringLiteral("b")},
       QStringLiteral("Unexpected argument \"b\".")},
      {{QStringLiteral("--serial=") + QStringLiteral("abc"), QStringLiteral("status")},
       QStringLiteral("The serial is never given on the command line; set QUILLET_SERIAL or type "
                      "it at the prompt.")},
      {{QStringLiteral("--unknown-switch"), QStringLiteral("status")},
       QStringLiteral("Unknown switch --unknown-switch.")},
      {{QStringLiteral("--config=") + missing, QStringLiteral("status")},
       QStringLiteral("--config: %1 does not exist.").arg(missing)},
      {{QStringLiteral("--config=") + home_.path(), QStringLiteral("status")},
       QStringLiteral("--config: %1 is not a readable file.").arg(home_.path())},
      {{QStringLiteral("--config="), QStringLiteral("status")},
       QStringLiteral("--config needs a file: --config=FILE.")},
      {{QStringLiteral("schedule"), QStringLiteral("remove"), QString()},
       QStringLiteral("\"\" is not a schedule's name: 1 to 64 letters, digits, \"-\" or \"_\" "
                      "(see schedule list).")},
  };
  for (const Case& one : cases) {
    const CliRun run = Cli(one.arguments);
    EXPECT_EQ(run.exit_code, 2) << one.arguments.join(' ').toStdString();
    EXPECT_EQ(run.err.section(u'\n', 0, 0), one.first_line) << run.err.toStdString();
  }
  // No serial in the environment and no terminal to type it on.
  EXPECT_EQ(Cli({QStringLiteral("status")}, false).exit_code, 2);
  // A base URL the program must not use.
  EXPECT_EQ(Cli({QStringLiteral("--api-base-url=http://example.com/"), QStringLiteral("status")},
                true, false)
                .exit_code,
            2);
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

// A proxy on port 1, a proxy string that cannot be parsed and a base URL nothing listens on all
// end with exit 1 and the connection text. The empty journal shows no request arrived.
TEST_F(CliProcess, UnusableProxyOrBaseUrlFailsWithTheConnectionText) {
  const QString connection = QStringLiteral("Failed to connect to server. Please try again later.");
  const CliRun proxy =
      Cli({QStringLiteral("--enable-http-proxy=http://127.0.0.1:1"), QStringLiteral("login")});
  EXPECT_EQ(proxy.exit_code, 1);
  EXPECT_EQ(proxy.err.trimmed(), connection);
  const CliRun bad_proxy =
      Cli({QStringLiteral("--enable-http-proxy=::not a proxy::"), QStringLiteral("login")});
  EXPECT_EQ(bad_proxy.exit_code, 1);
  EXPECT_EQ(bad_proxy.err.trimmed(), connection);
  const CliRun closed = Cli(
      {QStringLiteral("--api-base-url=http://127.0.0.1:1/"), QStringLiteral("login")}, true, false);
  EXPECT_EQ(closed.exit_code, 1);
  EXPECT_EQ(closed.err.trimmed(), connection);
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

}  // namespace
}  // namespace quillet
