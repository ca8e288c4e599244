// quillet-cli's local save commands as real processes: saves detect over a Steam tree in a
// temporary home folder, saves pack, and saves upload against the supplier emulator, with the
// texts, exit codes and progress lines a user sees. Test thread only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/supplier_emulator.h"

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::RunCli;
using test::SupplierEmulator;

const QString kAddSaveFailed =
    QStringLiteral("Adding failed, please check the archive directory and Players folder.");

class SavesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    Write(QStringLiteral("home/.steam/registry.vdf"),
          "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
              Path(QStringLiteral("Steam")).toUtf8() + "\" } } } } }");
    Write(QStringLiteral("Steam/steamapps/appmanifest_2394010.acf"),
          "\"AppState\" { \"appid\" \"2394010\" \"name\" \"Palworld Dedicated Server\" "
          "\"installdir\" \"PalServer\" }");
    Write(QStringLiteral("Steam/steamapps/common/PalServer/PalServer.sh"), "#!/bin/sh\n");
  }

  QString Path(const QString& relative) const { return dir_.filePath(relative); }
  void Write(const QString& relative, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QString AddWorld(const QString& name) {
    const QString world =
        QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/") + name;
    Write(world + QStringLiteral("/Level.sav"), QByteArray(300000, 'L'));
    Write(world + QStringLiteral("/Players/0001.sav"), "player");
    return Path(world);
  }

  CliRun Cli(QStringList arguments) {
    QProcessEnvironment environment = CliEnvironment(dir_.path(), emulator_.serial());
    environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    environment.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("")));
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment);
  }

  QTemporaryDir dir_;
  SupplierEmulator emulator_;
};

TEST_F(SavesCli, DetectListsEveryWorldOneALine) {
  const CliRun none = Cli({QStringLiteral("saves"), QStringLiteral("detect")});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_TRUE(none.out.isEmpty());
  EXPECT_TRUE(none.err.contains(QStringLiteral("Archive file not found")))
      << none.err.toStdString();

  const QString b = AddWorld(QStringLiteral("B0B0"));
  const QString a = AddWorld(QStringLiteral("A0A0"));
  const CliRun two = Cli({QStringLiteral("saves"), QStringLiteral("detect")});
  EXPECT_EQ(two.exit_code, 0) << two.err.toStdString();
  EXPECT_EQ(two.out, a + u'\n' + b + u'\n');
}

TEST_F(SavesCli, PackWritesTheArchiveWithProgressAndRefusesInvalidFolders) {
  const QString world = AddWorld(QStringLiteral("W1"));
  const QString archive = Path(QStringLiteral("out.zip"));
  const CliRun packed =
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-o"), archive});
  EXPECT_EQ(packed.exit_code, 0) << packed.err.toStdString();
  EXPECT_EQ(packed.out.trimmed(), archive);
  EXPECT_TRUE(packed.err.contains(QStringLiteral("Packing 100% (0.3 MiB of 0.3 MiB)")))
      << packed.err.toStdString();
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
  ASSERT_TRUE(unzip.waitForFinished());
  EXPECT_EQ(unzip.exitCode(), 0);

  const CliRun invalid = Cli({QStringLiteral("saves"), QStringLiteral("pack"),
                              QFileInfo(world).path(), QStringLiteral("-o"), archive});
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err.trimmed(), kAddSaveFailed);
  EXPECT_EQ(
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-x"), archive})
          .exit_code,
      2);
}

TEST_F(SavesCli, UploadAutoSendsTheOneWorldAfterConfirmation) {
  AddWorld(QStringLiteral("W1"));
  const CliRun refused =
      Cli({QStringLiteral("saves"), QStringLiteral("upload"), QStringLiteral("--auto")});
  EXPECT_EQ(refused.exit_code, 2) << "no terminal to confirm on and no --yes";
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  const CliRun sent = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                           QStringLiteral("upload"), QStringLiteral("--auto")});
  EXPECT_EQ(sent.exit_code, 0) << sent.err.toStdString();
  EXPECT_TRUE(sent.err.contains(QStringLiteral("Sending 100%"))) << sent.err.toStdString();
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].endpoint, QStringLiteral("SavedGameCover"));
  EXPECT_EQ(journal[0].verdict, QStringLiteral("ok"));
}

TEST_F(SavesCli, UploadRefusesInvalidFoldersAndAmbiguousDetection) {
  AddWorld(QStringLiteral("W1"));
  const QString root = AddWorld(QStringLiteral("W2")).chopped(3);
  const CliRun ambiguous = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                                QStringLiteral("upload"), QStringLiteral("--auto")});
  EXPECT_EQ(ambiguous.exit_code, 1);
  EXPECT_TRUE(ambiguous.err.contains(QStringLiteral("There are multiple archive files")))
      << ambiguous.err.toStdString();

  const CliRun invalid =
      Cli({QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("upload"), root});
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err.trimmed(), kAddSaveFailed);
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

}  // namespace
}  // namespace quillet
