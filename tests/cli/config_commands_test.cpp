// quillet-cli's config commands as a real process against the supplier emulator: the preset
// bytes and the Custom text the service receives, refused overrides (injected quotes, numbers
// that are not one number) and stored values the window would refuse, the local settings file in
// the process's state folder (owner-only, an earlier version's file in the temporary folder read
// but never written), the import of a game settings file with a parenthesised value and its
// report (the game's 1.0 file back byte for byte, a hand-wrapped file, unbalanced input refused
// with nothing written), "config show --json" and "config diff".
#include "support/cli_run.h"
#include "support/file_bytes.h"
#include "support/supplier_emulator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::ReadAll;
using test::RunCli;
using test::SupplierEmulator;

class ConfigCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    ASSERT_TRUE(temp_.isValid());
    // The local file sits in the state folder under home_, while old_file_ sits in temp_, which
    // Cli hands to the process as TMPDIR, so the process sees it in its own temporary folder.
    local_file_ = home_.filePath(QStringLiteral("state/quillet/VardoPalServerConfig.ini"));
    old_file_ = temp_.filePath(QStringLiteral("VardoPalServerConfig.ini"));
  }

  // Arguments are taken by value so the base URL can be put in front of the subcommand. TMPDIR
  // points at temp_, so the "shared temporary folder" the process uses belongs to this test alone,
  // and the working directory is the same folder.
  CliRun Cli(QStringList arguments) {
    QProcessEnvironment environment = CliEnvironment(home_.path(), emulator_.serial());
    environment.insert(QStringLiteral("TMPDIR"), temp_.path());
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment, temp_.path());
  }

  // A run whose standard input is a pipe holding `input` (then closed).
  CliRun CliWithInput(QStringList arguments, const QByteArray& input) {
    // Sets up the same environment and arguments as Cli, but drives QProcess itself so it can
    // write to standard input before waiting.
    QProcessEnvironment environment = CliEnvironment(home_.path(), emulator_.serial());
    environment.insert(QStringLiteral("TMPDIR"), temp_.path());
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(temp_.path());
    process.start(QStringLiteral(QUILLET_CLI_PATH), arguments);
    CliRun run;
    // If the process never starts, the run comes back with no output, and the caller's checks on
    // it fail.
    if (!process.waitForStarted()) return run;
    process.write(input);
    // Closing the write channel gives the child end-of-file after `input`. Without it, a read of a
    // second line, or of an empty input, would block until the 90-second limit.
    process.closeWriteChannel();
    // On timeout the child is killed and reaped so it does not outlive the test. ADD_FAILURE is
    // not fatal, so the test goes on with an empty run.
    if (!process.waitForFinished(90000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "quillet-cli did not end";
      return run;
    }
    // A crash or kill is reported as -1, so it can never be mistaken for exit code 0.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  // The emulator keeps the last body it received as base64 under "last_config_base64". Base64 is
  // plain ASCII, so toLatin1 loses nothing. If the key is absent, the empty string decodes to an
  // empty array.
  QByteArray LastConfig() const {
    return QByteArray::fromBase64(
        emulator_.State().value(QStringLiteral("last_config_base64")).toString().toLatin1());
  }

  // Each test gets its own emulator; SetUp refuses to run a test whose emulator did not start.
  SupplierEmulator emulator_;
  // The next run stands for one more than three minutes after the last restart: the shared
  // cool-down's record in the state folder goes.
  void ForgetLastRestart() { QFile::remove(home_.filePath("state/quillet/last-restart")); }

  // temp_ and home_ are two separate folders, so the tests can tell the state folder's file apart
  // from the one in the temporary folder.
  QTemporaryDir temp_;
  QTemporaryDir home_;
  QString local_file_;  // in the state folder CliEnvironment gives
  QString old_file_;    // where earlier versions kept it
};

// If the output is not a JSON object, fromJson yields a null document and object() is empty. Every
// later value() lookup is then undefined, and the checks fail instead of crashing.
QJsonObject JsonOf(const CliRun& run) { return QJsonDocument::fromJson(run.out.toUtf8()).object(); }

// The User flags depend on the account running the test, so they are masked away. What is compared
// is only the Owner, Group and Other bits; for example, a 0600 file yields ReadOwner|WriteOwner
// exactly.
QFile::Permissions ModeOf(const QString& path) {
  return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Truncate replaces any earlier contents. The ASSERTs return only from this helper, not from the
// calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST_F(ConfigCommands, PresetsAreSentByteForByte) {
  // "HARD" is given in capitals and must still be accepted as a preset name.
  const std::pair<const char*, const char*> cases[] = {
      {"normal", "PalWorldSettings1.ini"},
      {"casual", "PalWorldSettings2.ini"},
      {"HARD", "PalWorldSettings3.ini"},
  };
  for (const auto& [name, file] : cases) {
    // Without this, the second and third pushes would fall inside the restart cool-down left by
    // the first.
    ForgetLastRestart();
    const CliRun run = Cli({"--yes", "config", "push", "--preset", name});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(),
              "Configuration update successful. Please try to reconnect in 5-10 minutes.");
    // Each preset must reach the service as the exact bytes of the file shipped in the skin
    // folder. The isEmpty check keeps two empty arrays from passing as equal.
    const QByteArray shipped = ReadAll(QStringLiteral(QUILLET_SKIN_DIR "/") + file);
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(LastConfig(), shipped) << file;
  }
  const auto journal = emulator_.Journal();
  // There is one service call per preset, three in all, and none may carry a protocol violation
  // recorded by the emulator.
  ASSERT_EQ(journal.size(), 3);
  EXPECT_EQ(journal[0].endpoint, "ConfigUpdate");
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();
  for (const auto& entry : journal)
    EXPECT_TRUE(entry.violations.isEmpty()) << entry.violations.join('\n').toStdString();
  // Only a Custom push writes the local file.
  EXPECT_FALSE(QFile::exists(local_file_));  // a preset leaves the local file alone
}

TEST_F(ConfigCommands, CustomPushWritesTheLocalFileThenSends) {
  // show on first use prints the catalogue defaults without creating the local file or contacting
  // the service.
  const CliRun shown = Cli({"config", "show"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err.toStdString();
  EXPECT_FALSE(QFile::exists(local_file_));
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  // The ServerName holds a comma and an equals sign that must survive inside quotes.
  // "--set=KEY=VALUE" is accepted as well as "--set KEY=VALUE", and a lowercase "true" goes out as
  // "True".
  const CliRun run = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=2.5", "--set",
                          "ServerName=Tom, Ann = friends", "--set=bIsPvP=true"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QByteArray sent = LastConfig();
  EXPECT_TRUE(
      sent.startsWith("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=("
                      "ServerName=\"Tom, Ann = friends\",ServerDescription=\"\","))
      << sent.left(200).toStdString();
  EXPECT_TRUE(sent.endsWith(",bAllowClientMod=True)"));
  EXPECT_TRUE(sent.contains(",ExpRate=2.5,"));
  EXPECT_TRUE(sent.contains(",bIsPvP=True,"));
  // 90 equals signs: one per catalogue pair, one in "OptionSettings=", and one inside the quoted
  // name, so the quoted sign was not taken as a new pair.
  EXPECT_EQ(sent.count('='), 88 + 1 + 1);  // 88 pairs, "OptionSettings=", one in the name
  // Before the overrides, show printed the same list with the catalogue defaults.
  EXPECT_EQ(shown.out.split('\n').value(1).count('='), 88 + 1);

  // The local file is the section line plus the OptionSettings text with a closing CRLF, which the
  // sent body lacks.
  const QByteArray local = ReadAll(local_file_);
  EXPECT_EQ(local, "[/Script/Pal.PalGameWorldSettings]\r\n" +
                       sent.mid(sent.indexOf("OptionSettings=")) + "\r\n");
  // Owner-only in the user's state folder; nothing in the shared temporary folder.
  EXPECT_EQ(ModeOf(local_file_), QFile::ReadOwner | QFile::WriteOwner);
  // The folder holding the file is owner-only too: read, write and search for the owner alone.
  EXPECT_EQ(ModeOf(QFileInfo(local_file_).path()),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(QFile::exists(old_file_));

  // The next show starts from the local file: the quoted comma and equals sign came back whole.
  const CliRun again = Cli({"config", "show"});
  // show prints the saved text with LF line ends and one final newline, so it matches the sent
  // bytes once CRLF is turned into LF.
  EXPECT_EQ(again.out.toUtf8(), QByteArray(sent).replace("\r\n", "\n") + "\n");
}

// Keys the catalogue does not know keep their place in the local file and in what is sent, push
// after push: each push reads the file the one before wrote.
TEST_F(ConfigCommands, UnknownKeysKeepTheirPlaceThroughSeveralPushes) {
  // The file is seeded before the first run, so the first push starts from it instead of the
  // defaults.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(local_file_).path()));
  WriteFile(local_file_,
            "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(PublicPort=8211,ExpRate=2.5,"
            "bUseAuth=True,ServerName=\"A, B\")\r\n");
  QByteArray first_sent;
  QByteArray first_kept;
  // All three pushes must send the same bytes and leave the same file as the first did, so reading
  // back what was written changes nothing.
  for (int push = 0; push < 3; ++push) {
    ForgetLastRestart();
    const CliRun run = Cli({"--yes", "config", "push", "--custom"});
    ASSERT_EQ(run.exit_code, 0) << push << ": " << run.err.toStdString();
    if (push == 0) {
      first_sent = LastConfig();
      first_kept = ReadAll(local_file_);
    }
    EXPECT_EQ(LastConfig(), first_sent) << push;
    EXPECT_EQ(ReadAll(local_file_), first_kept) << push;
  }
  // The seeded keys come first, in the file's order, and the catalogue keys not yet present follow
  // in catalogue order, starting with ServerDescription and AdminPassword.
  EXPECT_TRUE(
      first_sent.startsWith("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=("
                            "PublicPort=8211,ExpRate=2.5,bUseAuth=True,ServerName=\"A, B\","
                            "ServerDescription=\"\",AdminPassword=\"\""))
      << first_sent.left(200).toStdString();
  // 88 + 2 + 1: two of the four seeded keys lie outside the catalogue's 88, and one sign belongs
  // to "OptionSettings=".
  EXPECT_EQ(first_sent.count('='), 88 + 2 + 1);
  EXPECT_EQ(first_kept, "[/Script/Pal.PalGameWorldSettings]\r\n" +
                            first_sent.mid(first_sent.indexOf("OptionSettings=")) + "\r\n");
  EXPECT_EQ(emulator_.Journal().size(), 3);
}

// A password given as "-" comes from standard input (a pipe here; a terminal gets a prompt that
// does not echo), so it never stands in the argument list; one given inline still works, with a
// warning.
TEST_F(ConfigCommands, PasswordsAreReadFromStandardInputForADash) {
  // %1 is replaced by the key; one such line is printed for each password given inline.
  const QString warning = QStringLiteral(
      "Warning: the %1 given on the command line can be read by other users of this computer; use "
      "--set %1=- to type it or pipe it in.\n");
  // Each "-" takes the next line of input, in the order the --set options appear. The CR before
  // the LF is dropped, while the space and comma stay inside the quoted value.
  const CliRun piped = CliWithInput({"--yes", "config", "push", "--custom", "--set",
                                     "AdminPassword=-", "--set", "ServerPassword=-"},
                                    "adm in,1\r\njoin-2\n");
  ASSERT_EQ(piped.exit_code, 0) << piped.err.toStdString();
  EXPECT_FALSE(piped.err.contains(QStringLiteral("Warning"))) << piped.err.toStdString();
  // With a pipe rather than a terminal, no prompt is printed.
  EXPECT_FALSE(piped.err.contains(QStringLiteral("not shown"))) << "no prompt without a terminal";
  EXPECT_TRUE(LastConfig().contains(",AdminPassword=\"adm in,1\",ServerPassword=\"join-2\","))
      << LastConfig().toStdString();
  EXPECT_TRUE(ReadAll(local_file_).contains("AdminPassword=\"adm in,1\""));

  // Nothing on standard input: refused before anything is written or sent.
  ForgetLastRestart();
  // A "-" with nothing to read ends with exit 2. The file keeps its bytes, and the journal still
  // holds only the first push.
  const QByteArray local_before = ReadAll(local_file_);
  const CliRun empty =
      CliWithInput({"--yes", "config", "push", "--custom", "--set", "AdminPassword=-"}, "");
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err.trimmed(), QStringLiteral("No value for AdminPassword was entered."));
  EXPECT_EQ(ReadAll(local_file_), local_before);
  EXPECT_EQ(emulator_.Journal().size(), 1);

  // Inline: taken, with one warning line per password.
  ForgetLastRestart();
  // A password typed inline is used, and standard error holds exactly the one warning line,
  // nothing more.
  const CliRun inline_run =
      Cli({"--yes", "config", "push", "--custom", "--set", "ServerPassword=visible"});
  ASSERT_EQ(inline_run.exit_code, 0) << inline_run.err.toStdString();
  EXPECT_EQ(inline_run.err, warning.arg(QStringLiteral("ServerPassword")));
  EXPECT_TRUE(LastConfig().contains(",ServerPassword=\"visible\","));

  // config diff reads it the same way and never shows it.
  const CliRun diff = CliWithInput({"config", "diff", "--set", "AdminPassword=-"}, "other\n");
  ASSERT_EQ(diff.exit_code, 0) << diff.err.toStdString();
  EXPECT_TRUE(diff.out.contains(QStringLiteral("<hidden>"))) << diff.out.toStdString();
  EXPECT_FALSE(diff.out.contains(QStringLiteral("other")));
  EXPECT_EQ(emulator_.Journal().size(), 2);
}

// On a terminal (a pseudo-terminal that python3's pty module makes) the password is asked for
// after a prompt, and what is typed is not echoed.
TEST_F(ConfigCommands, APasswordTypedAtTheTerminalIsNotEchoed) {
  // The driver forks onto a pseudo-terminal; the child execs the CLI with the remaining arguments.
  // The parent collects everything the terminal shows until EOF or an OSError (the error comes
  // once the child's side closes). It types the secret once, after the prompt appears, and finally
  // prints all it saw. Because echo is off, the secret must be missing from that output.
  const char* driver = R"(
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
seen = b""
typed = False
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
    if not typed and b"(not shown): " in seen:
        os.write(fd, b"typed-secret-1\n")
        typed = True
os.waitpid(pid, 0)
sys.stdout.write(seen.decode(errors="replace"))
)";
  // Same environment as Cli, but the CLI is started through python3 so that its standard input is
  // a terminal.
  QProcessEnvironment environment = CliEnvironment(home_.path(), emulator_.serial());
  environment.insert(QStringLiteral("TMPDIR"), temp_.path());
  QProcess python;
  python.setProcessEnvironment(environment);
  python.setWorkingDirectory(temp_.path());
  // With -c, python3's sys.argv[1:] holds the CLI path followed by its arguments, which is exactly
  // what the driver hands to execv.
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"), QString::fromLatin1(driver), QStringLiteral(QUILLET_CLI_PATH),
                QStringLiteral("--api-base-url=") + emulator_.base_url(), QStringLiteral("--yes"),
                QStringLiteral("config"), QStringLiteral("push"), QStringLiteral("--custom"),
                QStringLiteral("--set"), QStringLiteral("AdminPassword=-")});
  ASSERT_TRUE(python.waitForFinished(90000));
  const QString terminal = QString::fromUtf8(python.readAllStandardOutput());
  // The driver exits 0 whatever the CLI returned, so the CLI's success is judged by its printed
  // message and by what the emulator received.
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  EXPECT_TRUE(terminal.contains(QStringLiteral("AdminPassword (not shown): ")))
      << terminal.toStdString();
  EXPECT_FALSE(terminal.contains(QStringLiteral("typed-secret-1"))) << terminal.toStdString();
  EXPECT_TRUE(terminal.contains(QStringLiteral("Configuration update successful")))
      << terminal.toStdString();
  EXPECT_TRUE(LastConfig().contains(",AdminPassword=\"typed-secret-1\","));
}

TEST_F(ConfigCommands, RefusedOverridesWriteAndSendNothing) {
  // Each case must end with exit 2 and an error holding the given text. "5.0000001" lies just
  // above the 5.0 limit, so the range is checked without rounding. "ExpRate=2" without --set is
  // refused as a stray argument.
  const std::pair<QStringList, const char*> cases[] = {
      {{"--set", "AllowConnectPlatform=Steam"}, "Unknown setting \"AllowConnectPlatform\""},
      {{"--set", "ExpRate=0"}, "outside its range 0.100000-9999.000000"},
      {{"--set", "DayTimeSpeedRate=5.0000001"}, "outside its range 0.100000-5.000000"},
      {{"--set", "bIsPvP=maybe"}, "bIsPvP is a switch"},
      // A quote would end the name and inject a password; a port must be one number.
      {{"--set", "ServerName=a\",AdminPassword=\"x"},
       "The value of ServerName must not hold a double quote or a line break, nor end in a "
       "backslash"},
      {{"--set", "ServerDescription=two\nlines"},
       "must not hold a double quote or a line break, nor end in a backslash"},
      {{"--set", "RCONPort=1,bIsPvP=True"},
       "The value \"1,bIsPvP=True\" of RCONPort is not a number"},
      {{"ExpRate=2"}, "Each override is given as --set KEY=VALUE."},
  };
  for (const auto& [overrides, message] : cases) {
    QStringList arguments = {"--yes", "config", "push", "--custom"};
    arguments += overrides;
    const CliRun run = Cli(arguments);
    EXPECT_EQ(run.exit_code, 2) << overrides.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
  }
  // An unknown preset, and a push without --yes, both end with exit 2 as well.
  const CliRun bad_preset = Cli({"--yes", "config", "push", "--preset", "extreme"});
  EXPECT_EQ(bad_preset.exit_code, 2);
  const CliRun unconfirmed = Cli({"config", "push", "--preset", "normal"});
  EXPECT_EQ(unconfirmed.exit_code, 2);
  // After all the refusals, no service call has been made and neither settings file exists.
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_FALSE(QFile::exists(local_file_));
  EXPECT_FALSE(QFile::exists(old_file_));
}

// A stored value the window would show red (here a name ending in a backslash, which would
// escape its closing quote) is refused as the window refuses it, until --set replaces it.
TEST_F(ConfigCommands, StoredValuesTheWindowRefusesAreNeitherSentNorWritten) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(local_file_).path()));
  // The stored ServerName is abc followed by a backslash right before its closing quote. The
  // unrelated ExpRate override does not save the push.
  const QByteArray stored =
      "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ServerName=\"abc\\\","
      "AdminPassword=\"secret\")\r\n";
  WriteFile(local_file_, stored);
  const char* fix = "fix it with --set ServerName=VALUE";
  // The refusal names the key and how to replace it, says nothing was written or sent, and never
  // repeats the stored password.
  const CliRun pushed = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=2"});
  EXPECT_EQ(pushed.exit_code, 2) << pushed.err.toStdString();
  EXPECT_TRUE(pushed.err.contains("nor end in a backslash")) << pushed.err.toStdString();
  EXPECT_TRUE(pushed.err.contains(fix)) << pushed.err.toStdString();
  EXPECT_TRUE(pushed.err.contains("nothing was written or sent")) << pushed.err.toStdString();
  EXPECT_FALSE(pushed.err.contains("secret"));
  // diff and show refuse the same stored value with the same hint, and all three runs leave the
  // file byte for byte as it was.
  const CliRun diff = Cli({"config", "diff"});
  EXPECT_EQ(diff.exit_code, 2);
  EXPECT_TRUE(diff.err.contains(fix)) << diff.err.toStdString();
  const CliRun shown = Cli({"config", "show"});
  EXPECT_EQ(shown.exit_code, 2);
  EXPECT_TRUE(shown.err.contains(fix)) << shown.err.toStdString();
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_EQ(ReadAll(local_file_), stored);

  // Replacing just the bad value lets the push through, and the stored AdminPassword is carried
  // along unchanged.
  const CliRun fixed = Cli({"--yes", "config", "push", "--custom", "--set", "ServerName=abc"});
  ASSERT_EQ(fixed.exit_code, 0) << fixed.err.toStdString();
  EXPECT_TRUE(
      LastConfig().contains("OptionSettings=(ServerName=\"abc\",AdminPassword=\"secret\","));
  EXPECT_EQ(emulator_.Journal().size(), 1);
}

TEST_F(ConfigCommands, ACustomPushTheLocalFileCannotKeepIsNotSent) {
  // A folder where the local settings file belongs: it cannot be replaced (not even by root).
  ASSERT_TRUE(QDir().mkpath(local_file_));
  const CliRun pushed = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=2"});
  EXPECT_EQ(pushed.exit_code, 1) << pushed.err.toStdString();
  EXPECT_TRUE(
      pushed.err.contains("The settings could not be kept on this computer, so nothing was sent."))
      << pushed.err.toStdString();
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_TRUE(QFileInfo(local_file_).isDir());

  // A file where the state folder belongs: neither the action lock nor the file can be had.
  ASSERT_TRUE(QDir(home_.filePath(QStringLiteral("state"))).removeRecursively());
  const QString folder = QFileInfo(local_file_).path();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
  WriteFile(folder, "in the way");
  const CliRun locked = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=2"});
  EXPECT_EQ(locked.exit_code, 1) << locked.err.toStdString();
  EXPECT_TRUE(
      locked.err.contains("Server actions are not possible: the action lock cannot be taken"))
      << locked.err.toStdString();
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_EQ(ReadAll(folder), "in the way");
}

TEST_F(ConfigCommands, AnOldFileInTheTempFolderIsReadOnceAndNeverWritten) {
  const QByteArray old_bytes =
      "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(PublicPort=9999,"
      "ServerName=\"Kept, from before\")\r\n";
  // The old file is given owner-only mode, as a file an earlier version left behind would have.
  WriteFile(old_file_, old_bytes);
  ASSERT_TRUE(QFile::setPermissions(old_file_, QFile::ReadOwner | QFile::WriteOwner));
  // With no local file yet, show starts from the old file's values.
  const CliRun shown = Cli({"config", "show"});
  EXPECT_TRUE(
      shown.out.contains("OptionSettings=(PublicPort=9999,ServerName=\"Kept, from before\","))
      << shown.out.left(200).toStdString();

  // The push writes the carried-over values to the new local file and leaves the old file byte for
  // byte as it was.
  const CliRun pushed = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=2"});
  ASSERT_EQ(pushed.exit_code, 0) << pushed.err.toStdString();
  EXPECT_TRUE(
      LastConfig().contains("OptionSettings=(PublicPort=9999,ServerName=\"Kept, from before\","));
  EXPECT_TRUE(ReadAll(local_file_).contains("PublicPort=9999"));
  EXPECT_EQ(ReadAll(old_file_), old_bytes);

  // A link planted at the old place (to a file the user owns) is neither read nor written.
  QDir(home_.filePath("state")).removeRecursively();
  QFile::remove(old_file_);
  const QString target = home_.filePath("elsewhere.ini");
  WriteFile(target,
            "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(AdminPassword=\"planted\")\r\n");
  ASSERT_TRUE(QFile::link(target, old_file_));
  const QByteArray target_bytes = ReadAll(target);
  // The push must ignore the link: AdminPassword goes out empty, the target is not changed, and
  // the link is still a link.
  const CliRun again = Cli({"--yes", "config", "push", "--custom"});
  ASSERT_EQ(again.exit_code, 0) << again.err.toStdString();
  EXPECT_TRUE(LastConfig().contains(",AdminPassword=\"\","));
  EXPECT_FALSE(LastConfig().contains("planted"));
  EXPECT_EQ(ReadAll(target), target_bytes);
  EXPECT_TRUE(QFileInfo(old_file_).isSymLink());
  for (const auto& entry : emulator_.Journal())
    EXPECT_TRUE(entry.violations.isEmpty()) << entry.violations.join('\n').toStdString();
}

TEST_F(ConfigCommands, ShowJsonAndDiff) {
  // First use: every catalogue key is new against the (missing) local file.
  const CliRun first_diff = Cli({"config", "diff", "--json"});
  ASSERT_EQ(first_diff.exit_code, 0) << first_diff.err.toStdString();
  const QJsonArray first_changes = JsonOf(first_diff).value("changes").toArray();
  EXPECT_EQ(first_changes.size(), 88);
  for (const QJsonValue& change : first_changes)
    EXPECT_TRUE(change.toObject().value("added_default").toBool())
        << change.toObject()["key"].toString().toStdString();
  // In text, the additions with default values are one counted line.
  const CliRun first_text = Cli({"config", "diff", "--set", "ExpRate=2"});
  ASSERT_EQ(first_text.exit_code, 0) << first_text.err.toStdString();
  EXPECT_EQ(first_text.out.trimmed().split('\n'),
            QStringList({"Exp Rate (ExpRate): (not set) -> 2",
                         "87 settings not yet in the local settings file go with their default "
                         "values"}));

  // show --json reports the local file's path and the 88 pairs in order. Values are given as they
  // would be written; ServerName's default keeps its quotes.
  const CliRun shown = Cli({"config", "show", "--json"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err.toStdString();
  const QJsonObject object = JsonOf(shown);
  EXPECT_EQ(object.value("local_file").toString(), local_file_);
  const QJsonArray pairs = object.value("pairs").toArray();
  ASSERT_EQ(pairs.size(), 88);
  EXPECT_EQ(pairs[0].toObject().value("key").toString(), "ServerName");
  EXPECT_EQ(pairs[0].toObject().value("value").toString(), "\"Default Palworld Server\"");
  QStringList joined;
  for (const QJsonValue& pair : pairs)
    joined.append(pair.toObject().value("key").toString() + '=' +
                  pair.toObject().value("value").toString());
  // "config" is the section line plus the pairs joined by commas inside parentheses, with no
  // closing CRLF.
  EXPECT_EQ(object.value("config").toString(),
            "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" + joined.join(',') + ')');

  // After a push has saved the defaults, a diff without overrides reports nothing.
  ASSERT_EQ(Cli({"--yes", "config", "push", "--custom"}).exit_code, 0);
  const QByteArray saved = ReadAll(local_file_);
  const CliRun none = Cli({"config", "diff"});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.out.trimmed(), "no changes");

  // bIsPvP=False matches the saved value, so it does not appear. The lines follow the settings'
  // order, ServerName before ExpRate, not the order of the --set options. The old value is shown
  // as stored, 1.000000, and the new one as typed.
  const CliRun changed = Cli(
      {"config", "diff", "--set", "ExpRate=2.5", "--set=ServerName=Mine", "--set", "bIsPvP=False"});
  ASSERT_EQ(changed.exit_code, 0) << changed.err.toStdString();
  EXPECT_EQ(changed.out,
            "Server Name (ServerName): \"Default Palworld Server\" -> \"Mine\"\n"
            "Exp Rate (ExpRate): 1.000000 -> 2.5\n");
  const CliRun changed_json = Cli({"config", "diff", "--set", "ExpRate=2.5", "--json"});
  const QJsonArray changes = JsonOf(changed_json).value("changes").toArray();
  ASSERT_EQ(changes.size(), 1);
  // Each JSON change carries exactly these six fields; an existing key has both "added" flags
  // false.
  EXPECT_EQ(changes[0].toObject(), (QJsonObject{{"key", "ExpRate"},
                                                {"name", "Exp Rate"},
                                                {"old_value", "1.000000"},
                                                {"new_value", "2.5"},
                                                {"added", false},
                                                {"added_default", false}}));

  // A refused override in diff also ends with exit 2. After it, the file is still as the push left
  // it, and the journal still holds only that one push.
  const CliRun refused = Cli({"config", "diff", "--set", "RCONPort=1,bIsPvP=True"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_TRUE(refused.err.contains("is not a number")) << refused.err.toStdString();
  // A diff neither writes nor sends.
  EXPECT_EQ(ReadAll(local_file_), saved);
  EXPECT_EQ(emulator_.Journal().size(), 1);
}

TEST_F(ConfigCommands, TheGamesOwnFileKeepsItsParenthesisedValue) {
  // The game's own settings file is found relative to the skin folder.
  const QString game_file =
      QStringLiteral(QUILLET_SKIN_DIR "/../tests/settings/data/DefaultPalWorldSettings-1.0.ini");
  ASSERT_TRUE(QFile::exists(game_file));
  const CliRun imported = Cli({"config", "import", game_file, "--json"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err.toStdString();
  // Import reports 119 pairs taken.
  EXPECT_EQ(JsonOf(imported).value("pairs").toInt(), 119);

  // The parenthesised CrossplayPlatforms value, with its inner commas, goes out and is kept as one
  // value next to the override.
  const CliRun pushed = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=3"});
  ASSERT_EQ(pushed.exit_code, 0) << pushed.err.toStdString();
  const QByteArray sent = LastConfig();
  EXPECT_TRUE(sent.contains(",CrossplayPlatforms=(Steam,Xbox,PS5,Mac),")) << sent.toStdString();
  EXPECT_TRUE(sent.contains(",ExpRate=3,"));
  EXPECT_TRUE(ReadAll(local_file_).contains(",CrossplayPlatforms=(Steam,Xbox,PS5,Mac),"));
  for (const auto& entry : emulator_.Journal())
    EXPECT_TRUE(entry.violations.isEmpty()) << entry.violations.join('\n').toStdString();
}

TEST_F(ConfigCommands, ImportTakesAGameFileAndSendsNothing) {
  // The file is written in its own scope, so it is closed and flushed before the CLI reads it.
  const QString game_file = temp_.filePath(QStringLiteral("PalWorldSettings.ini"));
  {
    QFile file(game_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(Difficulty=None,"
        "ExpRate=3.000000,ServerName=\"Home, sweet home\",PublicPort=8211)\r\n");
  }
  // Import reads four pairs and makes no service call.
  const CliRun run = Cli({"config", "import", game_file, "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
  EXPECT_EQ(object.value("pairs").toInt(), 4);
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  // show lists the four imported pairs first, in the file's order, including Difficulty=None, and
  // then the catalogue keys the file lacked. It prints with LF line ends.
  const CliRun shown = Cli({"config", "show"});
  EXPECT_TRUE(
      shown.out.startsWith("[/Script/Pal.PalGameWorldSettings]\nOptionSettings=("
                           "Difficulty=None,ExpRate=3.000000,"
                           "ServerName=\"Home, sweet home\",PublicPort=8211,"
                           "ServerDescription=\"\","))
      << shown.out.left(200).toStdString();

  // A missing file ends with exit 1.
  const CliRun missing = Cli({"config", "import", temp_.filePath("none.ini")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.err.contains("is not a readable file")) << missing.err.toStdString();
}

TEST_F(ConfigCommands, TheGames10FileComesBackByteForByteInConfigShow) {
  const QString game_file =
      QStringLiteral(QUILLET_SKIN_DIR "/../tests/settings/data/DefaultPalWorldSettings-1.0.ini");
  const QByteArray reference = ReadAll(game_file);
  // If the marker were absent, indexOf would give -1 and start would be 0. The endsWith assertion
  // then fails, and it also shows the line has no CR before its LF.
  const qsizetype start = reference.indexOf("\nOptionSettings=") + 1;
  const QByteArray option_line = reference.mid(start, reference.indexOf('\n', start) - start);
  ASSERT_TRUE(option_line.endsWith(",BuildingNameDisplayCacheTTLSeconds=60)"));

  // The text report lists all 119 keys taken. None of its sections for unread lines, refused
  // values or keys outside the settings form appear.
  const CliRun imported = Cli({"config", "import", game_file});
  ASSERT_EQ(imported.exit_code, 0) << imported.err.toStdString();
  EXPECT_TRUE(imported.out.startsWith("Taken (119): Difficulty, RandomizerType, RandomizerSeed,"))
      << imported.out.left(200).toStdString();
  EXPECT_FALSE(imported.out.contains("Not read")) << imported.out.toStdString();
  EXPECT_FALSE(imported.out.contains("refused")) << imported.out.toStdString();
  EXPECT_FALSE(imported.out.contains("Not in the settings form")) << imported.out.toStdString();

  // show must give back the section line and the game's OptionSettings line exactly.
  const CliRun shown = Cli({"config", "show"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err.toStdString();
  EXPECT_EQ(shown.out.toUtf8(), "[/Script/Pal.PalGameWorldSettings]\n" + option_line + "\n");
}

TEST_F(ConfigCommands, ImportReportsAWrappedFileAndValuesOutsideTheirRules) {
  const QString game_file = temp_.filePath(QStringLiteral("PalWorldSettings.ini"));
  WriteFile(game_file,
            "[/Script/Pal.PalGameWorldSettings]\n"
            "OptionSettings=(ExpRate=2.000000,\n"
            "    CoopPlayerMaxNum=12,CrossplayPlatforms=(Steam,\n"
            "    PS5),Oops,\n"
            "    bEnableVoiceChat=True)\n");
  const CliRun run = Cli({"config", "import", game_file});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  // The report lists the taken keys, the joined lines, the line not read, the value kept but
  // refused, and the closing line, in that order and with nothing else.
  EXPECT_EQ(run.out,
            "Taken (4): ExpRate, CoopPlayerMaxNum, CrossplayPlatforms, bEnableVoiceChat\n"
            "OptionSettings was wrapped over lines 2 to 5; joined into one line\n"
            "Not read, line 4: \"Oops\": no \"=\" between a name and a value\n"
            "Kept as written but refused until fixed: The value \"12\" of CoopPlayerMaxNum is "
            "outside its range 1-8\n"
            "Imported 4 settings into " +
                local_file_ + "; nothing was sent.\n");
  // Kept exactly as written: a Custom save refuses it until it is fixed.
  EXPECT_TRUE(
      ReadAll(local_file_)
          .contains(
              "OptionSettings=(ExpRate=2.000000,CoopPlayerMaxNum=12,CrossplayPlatforms=(Steam,PS5),"
              "bEnableVoiceChat=True)"));
  // A Custom push then refuses the stored 12 with exit 2, before any service call.
  const CliRun refused = Cli({"--yes", "config", "push", "--custom"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_TRUE(refused.err.contains("CoopPlayerMaxNum")) << refused.err.toStdString();
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  // Importing the same file again with --json gives the same report as structured fields.
  const QJsonObject json = JsonOf(Cli({"config", "import", game_file, "--json"}));
  EXPECT_EQ(json.value("pairs").toInt(), 4);
  EXPECT_EQ(json.value("joined_lines").toArray(), (QJsonArray{2, 5}));
  EXPECT_EQ(
      json.value("unread").toArray(),
      (QJsonArray{QJsonObject{
          {"line", 4}, {"text", "Oops"}, {"reason", "no \"=\" between a name and a value"}}}));
  ASSERT_EQ(json.value("outside_rules").toArray().size(), 1);
  EXPECT_EQ(json.value("outside_rules").toArray()[0].toObject().value("key"), "CoopPlayerMaxNum");
  EXPECT_EQ(json.value("taken").toArray().size(), 4);

  // Fixed with --set, the newer settings go because the file held them.
  const CliRun pushed = Cli({"--yes", "config", "push", "--custom", "--set", "CoopPlayerMaxNum=8"});
  ASSERT_EQ(pushed.exit_code, 0) << pushed.err.toStdString();
  EXPECT_TRUE(LastConfig().contains(
      "OptionSettings=(ExpRate=2.000000,CoopPlayerMaxNum=8,CrossplayPlatforms=(Steam,PS5),"
      "bEnableVoiceChat=True,ServerName="))
      << LastConfig().left(200).toStdString();
  EXPECT_FALSE(LastConfig().contains("VoiceChatMaxVolumeDistance"));
}

// Windows editors save UTF-16 with a byte-order mark; such a file is read like a UTF-8 one.
TEST_F(ConfigCommands, ImportReadsUtf16WithAByteOrderMark) {
  const QString text = QStringLiteral(
      "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2.000000,"
      "ServerName=\"Gr\u00f6\u00dfe \u4e16\u754c\")\r\n");
  const QString game_file = temp_.filePath(QStringLiteral("PalWorldSettings.ini"));
  // The same text is written once little-endian and once big-endian, each time with a byte-order
  // mark, which is checked before the file is written.
  for (const auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(text);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"));
    WriteFile(game_file, bytes);
    // The local file is removed, so the second round must write it again on its own and cannot
    // pass on the first round's result.
    QFile::remove(local_file_);
    const CliRun run = Cli({"config", "import", game_file});
    ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Taken (2): ExpRate, ServerName")))
        << run.out.toStdString();
    // The accented letters and the CJK characters must land in the local file as UTF-8.
    EXPECT_TRUE(ReadAll(local_file_)
                    .contains(QStringLiteral(
                                  "OptionSettings=(ExpRate=2.000000,ServerName=\"Gr\u00f6\u00dfe "
                                  "\u4e16\u754c\")")
                                  .toUtf8()))
        << ReadAll(local_file_).toStdString();
  }
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

TEST_F(ConfigCommands, UnbalancedInputFailsAndChangesNothing) {
  const QString game_file = temp_.filePath(QStringLiteral("PalWorldSettings.ini"));
  // The first three cases hold an unclosed quote, an unclosed parenthesis and text after the
  // closing parenthesis. The last two hold two or three OptionSettings lines in the game's
  // section.
  const struct {
    QByteArray text;
    const char* error;
  } cases[] = {
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2,\nServerName=\"Open)\n",
       "line 3: a double quote is not closed on its line"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2,\nCoopPlayerMaxNum=4\n",
       "line 2: the \"(\" of OptionSettings is never closed"},
      {"[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2))\r\n",
       "line 2: text follows the \")\""},
      // Two OptionSettings lines: the game reads one, so which one is not guessed.
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2)\n;old\n"
       "optionsettings = (ExpRate=5)\n",
       "lines 2 and 4 each give OptionSettings, and the game reads only one of them: keep one and "
       "import again"},
      {"[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2)\n[Other]\n"
       "OptionSettings=(X=1)\n[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=5)\n"
       "OptionSettings=(ExpRate=6)\n",
       "lines 2, 6 and 7 each give OptionSettings"},
  };
  // Without a local file none is made; with one it stays byte-identical.
  for (const bool with_local_file : {false, true}) {
    // On the second pass the local file holds an extra section as well, and that section must
    // survive the failed imports unchanged.
    if (with_local_file) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(local_file_).path()));
      WriteFile(local_file_,
                "[Mine]\r\nKeep=me\r\n[/Script/Pal.PalGameWorldSettings]\r\n"
                "OptionSettings=(ExpRate=3)\r\n");
    }
    const QByteArray before = ReadAll(local_file_);
    // Every case ends with exit 1 and "nothing was imported". The local file must neither appear
    // nor change in any byte.
    for (const auto& c : cases) {
      WriteFile(game_file, c.text);
      const CliRun run = Cli({"config", "import", game_file});
      EXPECT_EQ(run.exit_code, 1) << c.text.toStdString();
      EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
      EXPECT_TRUE(run.err.contains("nothing was imported")) << run.err.toStdString();
      EXPECT_EQ(QFile::exists(local_file_), with_local_file);
      EXPECT_EQ(ReadAll(local_file_), before);
    }
  }
}

}  // namespace
}  // namespace quillet
