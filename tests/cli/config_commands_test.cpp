// quillet-cli's config commands as a real process against the supplier emulator: the preset
// bytes and the Custom text the service receives, refused overrides, the local settings file in
// the process's temporary folder, and the import of a game settings file.
#include "support/cli_run.h"
#include "support/file_bytes.h"
#include "support/supplier_emulator.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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
    local_file_ = temp_.filePath(QStringLiteral("VardoPalServerConfig.ini"));
  }

  CliRun Cli(QStringList arguments) {
    QProcessEnvironment environment = CliEnvironment(home_.path(), emulator_.serial());
    environment.insert(QStringLiteral("TMPDIR"), temp_.path());
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment, temp_.path());
  }

  QByteArray LastConfig() const {
    return QByteArray::fromBase64(
        emulator_.State().value(QStringLiteral("last_config_base64")).toString().toLatin1());
  }

  SupplierEmulator emulator_;
  QTemporaryDir temp_;
  QTemporaryDir home_;
  QString local_file_;
};

TEST_F(ConfigCommands, PresetsAreSentByteForByte) {
  const std::pair<const char*, const char*> cases[] = {
      {"normal", "PalWorldSettings1.ini"},
      {"casual", "PalWorldSettings2.ini"},
      {"HARD", "PalWorldSettings3.ini"},
  };
  for (const auto& [name, file] : cases) {
    const CliRun run = Cli({"--yes", "config", "push", "--preset", name});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(),
              "Configuration update successful. Please try to reconnect in 5-10 minutes.");
    const QByteArray shipped = ReadAll(QStringLiteral(QUILLET_SKIN_DIR "/") + file);
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(LastConfig(), shipped) << file;
  }
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 3);
  EXPECT_EQ(journal[0].endpoint, "ConfigUpdate");
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();
  EXPECT_FALSE(QFile::exists(local_file_));  // a preset leaves the local file alone
}

TEST_F(ConfigCommands, CustomPushWritesTheLocalFileThenSends) {
  const CliRun shown = Cli({"config", "show"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err.toStdString();
  EXPECT_FALSE(QFile::exists(local_file_));
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  const CliRun run = Cli({"--yes", "config", "push", "--custom", "--set", "ExpRate=2.5", "--set",
                          "ServerName=Tom, Ann = friends", "--set=bIsPvP=true"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QByteArray sent = LastConfig();
  EXPECT_TRUE(
      sent.startsWith("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=("
                      "ServerName=\"Tom, Ann = friends\",ServerDescription=\"\","))
      << sent.left(200).toStdString();
  EXPECT_TRUE(sent.endsWith(",bAllowClientMod=False)"));
  EXPECT_TRUE(sent.contains(",ExpRate=2.5,"));
  EXPECT_TRUE(sent.contains(",bIsPvP=True,"));
  EXPECT_EQ(sent.count('='), 88 + 1 + 1);  // 88 pairs, "OptionSettings=", one in the name
  // Before the overrides, show printed the same list with the catalogue defaults.
  EXPECT_EQ(shown.out.split('\n').value(1).count('='), 88 + 1);

  const QByteArray local = ReadAll(local_file_);
  EXPECT_EQ(local, "[/Script/Pal.PalGameWorldSettings]\r\n" +
                       sent.mid(sent.indexOf("OptionSettings=")) + "\r\n");

  // The next show starts from the local file: the quoted comma and equals sign came back whole.
  const CliRun again = Cli({"config", "show"});
  EXPECT_EQ(again.out.toUtf8(), QByteArray(sent).replace("\r\n", "\n") + "\n");
}

TEST_F(ConfigCommands, RefusedOverridesWriteAndSendNothing) {
  const std::pair<QStringList, const char*> cases[] = {
      {{"--set", "PublicPort=8211"}, "Unknown setting \"PublicPort\""},
      {{"--set", "ExpRate=0"}, "outside its range 0.100000-9999.000000"},
      {{"--set", "DayTimeSpeedRate=5.0000001"}, "outside its range 0.100000-5.000000"},
      {{"--set", "bIsPvP=maybe"}, "bIsPvP is a switch"},
      {{"ExpRate=2"}, "Each override is given as --set KEY=VALUE."},
  };
  for (const auto& [overrides, message] : cases) {
    QStringList arguments = {"--yes", "config", "push", "--custom"};
    arguments += overrides;
    const CliRun run = Cli(arguments);
    EXPECT_EQ(run.exit_code, 2) << overrides.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
  }
  const CliRun bad_preset = Cli({"--yes", "config", "push", "--preset", "extreme"});
  EXPECT_EQ(bad_preset.exit_code, 2);
  const CliRun unconfirmed = Cli({"config", "push", "--preset", "normal"});
  EXPECT_EQ(unconfirmed.exit_code, 2);
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_FALSE(QFile::exists(local_file_));
}

TEST_F(ConfigCommands, ImportTakesAGameFileAndSendsNothing) {
  const QString game_file = temp_.filePath(QStringLiteral("PalWorldSettings.ini"));
  {
    QFile file(game_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(Difficulty=None,"
        "ExpRate=3.000000,ServerName=\"Home, sweet home\",PublicPort=8211)\r\n");
  }
  const CliRun run = Cli({"config", "import", game_file, "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
  EXPECT_EQ(object.value("pairs").toInt(), 4);
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  const CliRun shown = Cli({"config", "show"});
  EXPECT_TRUE(
      shown.out.startsWith("[/Script/Pal.PalGameWorldSettings]\nOptionSettings=("
                           "Difficulty=None,ExpRate=3.000000,"
                           "ServerName=\"Home, sweet home\",PublicPort=8211,"
                           "ServerDescription=\"\","))
      << shown.out.left(200).toStdString();

  const CliRun missing = Cli({"config", "import", temp_.filePath("none.ini")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.err.contains("is not a readable file")) << missing.err.toStdString();
}

}  // namespace
}  // namespace quillet
