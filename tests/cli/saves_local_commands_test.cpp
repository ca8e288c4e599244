// quillet-cli's local save commands as real processes: saves detect over a Steam tree in a
// temporary home folder, saves check, saves pack (outputs inside the save folder refused, an
// existing file replaced only by a finished archive, unreadable files and folders failing the
// pack when run as an unprivileged user), and saves upload against the supplier emulator (the
// archive's private folder, Ctrl+C while sending), with the texts, exit codes and progress lines
// a user sees. Test thread only.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "support/cli_run.h"
#include "support/english_text.h"
#include "support/file_bytes.h"
#include "support/process_line.h"
#include "support/supplier_emulator.h"

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::RunCli;
using test::SupplierEmulator;

// The English text stored under this resource key; tests compare the trimmed stderr against it
// when pack or upload is given a folder that holds no world of its own, such as the SaveGames/0
// folder above the worlds.
const QString kAddSaveFailed = test::EnglishText("res_add_save_failed_text");

// Each test gets its own temporary folder, holding a fake home, a Steam library, the cache and the
// TMPDIR, plus its own emulator. SetUp lays out the Steam install without any world, and AddWorld
// and AddLargeWorld add worlds below it. Cli runs the program against that emulator with an
// environment that keeps every search inside the folder.
class SavesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before any file is written when the emulator could not start, and prints its
    // error.
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    // The registry file in home/.steam names the temporary Steam folder as SteamPath. That is why
    // "Searched here:" lists this folder first and marks it present.
    Write(QStringLiteral("home/.steam/registry.vdf"),
          "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
              Path(QStringLiteral("Steam")).toUtf8() + "\" } } } } }");
    // The manifest's installdir is PalServer, so the install is steamapps/common/PalServer. Worlds
    // are added below its Pal/Saved/SaveGames/0.
    Write(QStringLiteral("Steam/steamapps/appmanifest_2394010.acf"),
          "\"AppState\" { \"appid\" \"2394010\" \"name\" \"Palworld Dedicated Server\" "
          "\"installdir\" \"PalServer\" }");
    // Gives the install folder a file, so the install exists while it holds no world. Until
    // AddWorld is called, detect fails with "Archive file not found".
    Write(QStringLiteral("Steam/steamapps/common/PalServer/PalServer.sh"), "#!/bin/sh\n");
  }

  // Resolves a path relative to the temporary folder; Environment passes an empty relative path to
  // get the folder itself.
  QString Path(const QString& relative) const { return dir_.filePath(relative); }
  // Creates missing parent folders first. QFile's WriteOnly truncates, so writing to an existing
  // path replaces its bytes; the tests use this to put back "an older archive".
  void Write(const QString& relative, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A world is the folder SaveGames/0/<name> with a Level.sav and one player file. The return
  // value is its absolute path, as the program prints and takes it.
  QString AddWorld(const QString& name) {
    const QString world =
        QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/") + name;
    // 300000 bytes of one letter; with the 6-byte player file, 300006 bytes / 1048576 ≈ 0.29,
    // which the pack progress shows as "0.3 MiB".
    Write(world + QStringLiteral("/Level.sav"), QByteArray(300000, 'L'));
    Write(world + QStringLiteral("/Players/0001.sav"), "player");
    return Path(world);
  }

  // A world whose Level.sav does not compress, so that packing and sending take a while.
  QString AddLargeWorld(const QString& name, int mib) {
    const QString world = AddWorld(name);
    // mib MiB of zeros, overwritten below as bytes.size() / 4 words of 32 bits. A MiB is divisible
    // by 4, so every byte is filled.
    QByteArray bytes(mib * 1024 * 1024, '\0');
    // A fixed seed makes the same bytes on each run, while random content keeps the archive about
    // as large as the file.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    // Write takes a path relative to the temporary folder, so the absolute world path is turned
    // back into one. The random bytes replace the 300000-byte Level.sav that AddWorld wrote.
    Write(QDir(dir_.path()).relativeFilePath(world) + QStringLiteral("/Level.sav"), bytes);
    return world;
  }

  // Starts from CliEnvironment for the temporary folder and the emulator's serial. The inserts
  // below replace whatever values CliEnvironment gave those variables.
  QProcessEnvironment Environment() {
    QProcessEnvironment environment = CliEnvironment(dir_.path(), emulator_.serial());
    // HOME inside the temporary folder: every Steam root the program tries (.steam/steam,
    // .local/share/Steam, …) then lies under home, as NothingFound checks.
    environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    // TMPDIR is the temporary folder itself. UploadArchiveGoesToAPrivateFolderAndIsRemoved plants
    // a link named PalSavedInfo.zip there to show the upload's archive is not written into TMPDIR.
    environment.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("")));
    // The upload archive's private folder is cache/quillet.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("cache")));
    return environment;
  }

  // The arguments are taken by value, so the prepend does not change the caller's list. Every run
  // talks to this test's emulator and uses Environment().
  CliRun Cli(QStringList arguments) {
    arguments.prepend(QStringLiteral("--api-base-url=") + emulator_.base_url());
    return RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, Environment());
  }

  // Lists every entry, including hidden files and the FIFOs, sockets and broken links that
  // QDir::System adds, but not . and .. . Tests compare these lists to show that nothing was added
  // or left behind.
  QStringList Entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
  }

  // Declared before emulator_, so it is made first and destroyed last. QTemporaryDir removes the
  // folder and all it holds when destroyed.
  QTemporaryDir dir_;
  // SetUp checks started(). Tests read back what it received through Journal(), whose entries have
  // an endpoint, a verdict and parts, and through State(), whose "uploads" array grows with each
  // archive received.
  SupplierEmulator emulator_;
};

// With no world, detect exits 1 and prints nothing on stdout. With worlds, it prints one numbered
// line per world, newest Level.sav first, and the same in JSON.
TEST_F(SavesCli, DetectListsEveryWorldOneALine) {
  const CliRun none = Cli({QStringLiteral("saves"), QStringLiteral("detect")});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_TRUE(none.out.isEmpty());
  EXPECT_TRUE(none.err.contains(QStringLiteral("Archive file not found")))
      << none.err.toStdString();

  // Numbered newest first: A0A0's Level.sav was written last.
  const QString b = AddWorld(QStringLiteral("B0B0"));
  // A0A0 is written after B0B0, but the order below rests on the times set next, not on the order
  // of writing.
  const QString a = AddWorld(QStringLiteral("A0A0"));
  // The two Level.sav times are set one day apart, B0B0 older, so detect numbers A0A0 first. The
  // file is opened because QFile::setFileTime works only on an open file.
  for (const auto& [world, day] : {std::pair{b, 1}, std::pair{a, 2}}) {
    QFile level(world + QStringLiteral("/Level.sav"));
    ASSERT_TRUE(level.open(QIODevice::ReadWrite));
    ASSERT_TRUE(level.setFileTime(QDateTime(QDate(2026, 3, day), QTime(12, 0), QTimeZone::utc()),
                                  QFileDevice::FileModificationTime));
  }
  const CliRun two = Cli({QStringLiteral("saves"), QStringLiteral("detect")});
  EXPECT_EQ(two.exit_code, 0) << two.err.toStdString();
  // SkipEmptyParts drops the empty piece after the final newline, so two worlds give exactly two
  // lines.
  const QStringList lines = two.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << two.out.toStdString();
  // Row format: number, world id, kind and player-file count, separated by two spaces, with the
  // folder last. The part between the count and the folder is not compared.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1. A0A0  dedicated server  1 player files  ")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  ") + a)) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2. B0B0  dedicated server  ")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  ") + b)) << lines[1].toStdString();

  // A co-op world copied beside them, newest of all: its kind in the list and in JSON.
  const QString coop = AddWorld(QStringLiteral("C0C0"));
  // A second player file, under this name, is what makes C0C0 count as "co-op / single player". It
  // also raises its player_files to 2.
  Write(QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/C0C0/Players/"
                       "00000000000000000000000000000001.sav"),
        "host");
  const CliRun json =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("detect")});
  // Reads the "worlds" array of the JSON reply. If the output is not JSON, the array is empty and
  // the ASSERT prints the output.
  const QJsonArray worlds =
      QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("worlds")).toArray();
  ASSERT_EQ(worlds.size(), 3) << json.out.toStdString();
  // C0C0's Level.sav keeps the time it was written, while the other two were set back, so it is
  // entry 1.
  const QJsonObject newest = worlds[0].toObject();
  EXPECT_EQ(newest.value(QStringLiteral("index")).toInt(), 1);
  EXPECT_EQ(newest.value(QStringLiteral("folder")).toString(), coop);
  EXPECT_EQ(newest.value(QStringLiteral("world_id")).toString(), QStringLiteral("C0C0"));
  EXPECT_EQ(newest.value(QStringLiteral("kind")).toString(),
            QStringLiteral("co-op / single player"));
  EXPECT_EQ(newest.value(QStringLiteral("player_files")).toInt(), 2);
  EXPECT_EQ(worlds[1].toObject().value(QStringLiteral("kind")).toString(),
            QStringLiteral("dedicated server"));
  // worlds[2] is B0B0. level_time is the time set above, in UTC with a trailing Z.
  EXPECT_EQ(worlds[2].toObject().value(QStringLiteral("level_time")).toString(),
            QStringLiteral("2026-03-01T12:00:00Z"));
}

// No world at all: stderr names every place detect looked, and the JSON "searched" array holds the
// same places with a "present" flag.
TEST_F(SavesCli, NothingFoundNamesEveryPlaceSearchedOnStderrAndInJson) {
  const QString home = Path(QStringLiteral("home"));
  const CliRun none = Cli({QStringLiteral("saves"), QStringLiteral("detect")});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_TRUE(none.out.isEmpty());
  // Expected stderr shape: the error, then "Searched here:", then one path per line, indented by
  // two spaces.
  const QStringList lines = none.err.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 3) << none.err.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Archive file not found")));
  EXPECT_EQ(lines[1], QStringLiteral("Searched here:"));
  // The registry's Steam folder (there, holding the server without a world), then the usual
  // roots (not there), then the home folder's own installs.
  EXPECT_EQ(lines[2], QStringLiteral("  ") + Path(QStringLiteral("Steam")));
  // Only home/.steam/registry.vdf exists under home, so each usual root there is listed with "
  // (not there)".
  for (const QString& missing :
       {QStringLiteral("/.steam/steam"), QStringLiteral("/.local/share/Steam"),
        QStringLiteral("/Steam"), QStringLiteral("/.var/app/com.valvesoftware.Steam/.steam/steam"),
        QStringLiteral("/snap/steam/common/.local/share/Steam")})
    EXPECT_TRUE(
        lines.contains(QStringLiteral("  ") + home + missing + QStringLiteral(" (not there)")))
        << missing.toStdString();
  // The pattern for servers installed with force_install_dir under any folder of home, shown as a
  // wildcard path with no marker.
  EXPECT_TRUE(lines.contains(QStringLiteral("  ") + home +
                             QStringLiteral("/*/steamapps/appmanifest_2394010.acf")));

  const CliRun json =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("detect")});
  EXPECT_EQ(json.exit_code, 1);
  const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
  EXPECT_FALSE(object.value(QStringLiteral("ok")).toBool());
  EXPECT_TRUE(object.value(QStringLiteral("saves")).toArray().isEmpty());
  const QJsonArray searched = object.value(QStringLiteral("searched")).toArray();
  // One JSON entry per path line. lines.size() - 2 skips the error line and the heading: 9 stderr
  // lines would mean 7 entries.
  ASSERT_EQ(searched.size(), lines.size() - 2) << json.out.toStdString();
  EXPECT_EQ(searched[0].toObject().value(QStringLiteral("path")).toString(),
            Path(QStringLiteral("Steam")));
  // The registry's Steam folder exists, though it holds no world, so it counts as present.
  EXPECT_TRUE(searched[0].toObject().value(QStringLiteral("present")).toBool());
  EXPECT_EQ(searched[1].toObject().value(QStringLiteral("path")).toString(),
            home + QStringLiteral("/.steam/steam"));
  EXPECT_FALSE(searched[1].toObject().value(QStringLiteral("present")).toBool());

  // `saves upload --auto` names the same places.
  const CliRun upload = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                             QStringLiteral("upload"), QStringLiteral("--auto")});
  // --yes skips the confirmation, and upload --auto still fails with exit 1 when nothing is found,
  // printing the same list.
  EXPECT_EQ(upload.exit_code, 1);
  EXPECT_TRUE(
      upload.err.contains(QStringLiteral("Searched here:\n  ") + Path(QStringLiteral("Steam"))))
      << upload.err.toStdString();
}

// Besides the Steam library, detect finds worlds in an install made with force_install_dir under
// home, and in the folders listed in the configuration file.
TEST_F(SavesCli, DetectLooksInTheConfiguredFoldersAndForceInstallDirInstalls) {
  // A server installed with force_install_dir in the home folder, and one in a folder of the
  // configuration's list.
  Write(QStringLiteral("home/palworld/steamapps/appmanifest_2394010.acf"),
        "\"AppState\" { \"appid\" \"2394010\" \"installdir\" \"PalServer\" }");
  Write(QStringLiteral("home/palworld/Pal/Saved/SaveGames/0/FORCED/Level.sav"), "level");
  Write(QStringLiteral("home/palworld/Pal/Saved/SaveGames/0/FORCED/Players/1.sav"), "player");
  // The configured folder is srv/servers, while this world lies one folder deeper, under eu, so
  // the test needs detect to look below the listed folder.
  Write(QStringLiteral("srv/servers/eu/Pal/Saved/SaveGames/0/MINE/Level.sav"), "level");
  Write(QStringLiteral("srv/servers/eu/Pal/Saved/SaveGames/0/MINE/Players/1.sav"), "player");
  // An INI file with a [saves] group whose search_folders holds one absolute folder.
  // QUILLET_CONFIG below points the program at it.
  Write(QStringLiteral("quillet.conf"),
        "[saves]\nsearch_folders=" + Path(QStringLiteral("srv/servers")).toUtf8() + "\n");
  QProcessEnvironment environment = Environment();
  environment.insert(QStringLiteral("QUILLET_CONFIG"), Path(QStringLiteral("quillet.conf")));
  // Runs without Cli(), so there is no --api-base-url. Detect works on the local disk only.
  const CliRun found = RunCli(QStringLiteral(QUILLET_CLI_PATH),
                              {QStringLiteral("saves"), QStringLiteral("detect")}, environment);
  EXPECT_EQ(found.exit_code, 0) << found.err.toStdString();
  const QStringList lines = found.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << found.out.toStdString();
  QStringList folders;
  // The text after the last two spaces is the folder. Sorting is needed because neither Level.sav
  // had its time set, so their order in the output is not fixed.
  for (const QString& line : lines) folders << line.section(QStringLiteral("  "), -1);
  folders.sort();
  EXPECT_EQ(folders,
            (QStringList{Path(QStringLiteral("home/palworld/Pal/Saved/SaveGames/0/FORCED")),
                         Path(QStringLiteral("srv/servers/eu/Pal/Saved/SaveGames/0/MINE"))}));
}

// Pack writes the zip given by -o, prints its path on stdout and its progress on stderr. It exits
// 1 for a folder that is not a world and 2 for an unknown option.
TEST_F(SavesCli, PackWritesTheArchiveWithProgressAndRefusesInvalidFolders) {
  const QString world = AddWorld(QStringLiteral("W1"));
  const QString archive = Path(QStringLiteral("out.zip"));
  const CliRun packed =
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-o"), archive});
  EXPECT_EQ(packed.exit_code, 0) << packed.err.toStdString();
  // stdout holds only the archive's path, so scripts can take it.
  EXPECT_EQ(packed.out.trimmed(), archive);
  // 300006 bytes of input: both sides of the progress round to 0.3 MiB.
  EXPECT_TRUE(packed.err.contains(QStringLiteral("Packing 100% (0.3 MiB of 0.3 MiB)")))
      << packed.err.toStdString();
  // unzip -tq tests every entry quietly and exits 0 only if all pass. unzip must be on PATH.
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
  ASSERT_TRUE(unzip.waitForFinished());
  EXPECT_EQ(unzip.exitCode(), 0);

  // The parent of the world is SaveGames/0, which holds worlds but no Level.sav of its own.
  const CliRun invalid = Cli({QStringLiteral("saves"), QStringLiteral("pack"),
                              QFileInfo(world).path(), QStringLiteral("-o"), archive});
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err.trimmed(), kAddSaveFailed);
  // Exit code 2 marks a usage error such as an unknown option. The same code is used for a refused
  // output and a missing confirmation.
  EXPECT_EQ(
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-x"), archive})
          .exit_code,
      2);
}

// Without --yes and with no terminal to ask on, upload --auto refuses with exit 2 and sends
// nothing. With --yes it sends the single world in one request.
TEST_F(SavesCli, UploadAutoSendsTheOneWorldAfterConfirmation) {
  AddWorld(QStringLiteral("W1"));
  const CliRun refused =
      Cli({QStringLiteral("saves"), QStringLiteral("upload"), QStringLiteral("--auto")});
  EXPECT_EQ(refused.exit_code, 2) << "no terminal to confirm on and no --yes";
  // Nothing reached the emulator, so the refusal came before any connection.
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  const CliRun sent = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                           QStringLiteral("upload"), QStringLiteral("--auto")});
  EXPECT_EQ(sent.exit_code, 0) << sent.err.toStdString();
  EXPECT_TRUE(sent.err.contains(QStringLiteral("Sending 100%"))) << sent.err.toStdString();
  const auto journal = emulator_.Journal();
  // One request, to SavedGameCover, with verdict "ok".
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].endpoint, QStringLiteral("SavedGameCover"));
  EXPECT_EQ(journal[0].verdict, QStringLiteral("ok"));
}

// An output for pack that lies inside the world, given either directly or through a link placed
// outside the world.
struct InsideCase {
  const char* label;
  const char* output;  // relative to the world folder; "" is the world folder itself
  bool through_link;   // given as a link (outside the world) that points there
};

// The SavesCli fixture with one InsideCase per run.
class SavesPackInside : public SavesCli, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(SavesPackInside, IsRefusedBeforeAnythingIsTouched) {
  const QString world = AddWorld(QStringLiteral("W1"));
  // Level.sav's bytes before the run, compared afterwards so that an overwrite through the output
  // would show.
  const QByteArray level = test::ReadAll(world + QStringLiteral("/Level.sav"));
  // An empty output gives the world path with a trailing slash, which is the folder itself.
  QString output = world + u'/' + QString::fromLatin1(GetParam().output);
  // The link lies in the temporary folder, outside the world, and points at the world's file. Only
  // resolving it shows that the output is inside.
  if (GetParam().through_link) {
    const QString link = Path(QStringLiteral("out-link.zip"));
    ASSERT_TRUE(QFile::link(output, link));
    output = link;
  }
  // The world's entries before the run. The same list afterwards shows that no temporary archive
  // was begun or left there.
  const QStringList before = Entries(world);
  const CliRun run =
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-o"), output});
  EXPECT_EQ(run.exit_code, 2) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("inside the save folder"))) << run.err.toStdString();
  EXPECT_EQ(test::ReadAll(world + QStringLiteral("/Level.sav")), level);
  EXPECT_EQ(Entries(world), before);
  // For the PlayersFolder case, this shows that Players/out.zip was never created.
  EXPECT_EQ(Entries(world + QStringLiteral("/Players")), QStringList{"0001.sav"});
}

// gtest builds the test names from the labels, so labels may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Outputs, SavesPackInside,
                         ::testing::Values(InsideCase{"LevelSav", "Level.sav", false},
                                           InsideCase{"TheFolder", "", false},
                                           InsideCase{"PlayersFolder", "Players/out.zip", false},
                                           InsideCase{"LinkToLevelSav", "Level.sav", true}),
                         [](const ::testing::TestParamInfo<InsideCase>& param_info) {
                           return param_info.param.label;
                         });

// An existing out.zip holding plain text is replaced. unzip -Z1 prints one entry name per line,
// and exactly the two world files are there, so nothing of the old file remains.
TEST_F(SavesCli, PackReplacesAnExistingFileOnlyWithAFinishedArchive) {
  const QString world = AddWorld(QStringLiteral("W1"));
  const QString archive = Path(QStringLiteral("out.zip"));
  Write(QStringLiteral("out.zip"), "an older archive");
  const CliRun packed =
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-o"), archive});
  EXPECT_EQ(packed.exit_code, 0) << packed.err.toStdString();
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
  ASSERT_TRUE(unzip.waitForFinished());
  EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("Level.sav\nPlayers/0001.sav\n"));
}

// One kind of output path pack must refuse, with the reason expected after the path. For
// MissingFolder, the reason holds %1 for the folder instead.
struct OutputCase {
  const char* label;
  const char* reason;  // after the output's path
};

// The SavesCli fixture with one OutputCase per run.
class SavesPackOutput : public SavesCli, public ::testing::WithParamInterface<OutputCase> {};

// Made by the test in its own folder: a FIFO, a socket, a folder, links to a file of the user's
// and to nowhere, and a path in a folder that does not exist.
TEST_P(SavesPackOutput, IsRefusedBeforePackingWithItsReason) {
  // Each kind of output is refused with exit 2 and its reason, before any packing. The user's file
  // and its mode stay as they were, and nothing appears beside the output.
  const QString world = AddWorld(QStringLiteral("W1"));
  const QString label = QString::fromLatin1(GetParam().label);
  // The output is named "o", so a temporary archive begun beside it would start with "o.", which
  // the loop at the end looks for.
  QString output = Path(QStringLiteral("o"));
  const QString target = Path(QStringLiteral("target.txt"));
  Write(QStringLiteral("target.txt"), "the user's own file");
  // A known mode, checked again at the end, shows that the refusal changed neither the linked
  // file's bytes nor its permissions.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
  // The path in the file system's encoding, for the POSIX calls.
  const QByteArray native = QFile::encodeName(output);
  if (label == QLatin1String("Fifo")) {
    ASSERT_EQ(::mkfifo(native.constData(), 0644), 0);
  } else if (label == QLatin1String("Socket")) {
    // A Unix socket bound by python3 leaves its socket file at the path after the process exits.
    // python3 must be on PATH.
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])"),
         output});
    ASSERT_TRUE(python.waitForFinished());
    ASSERT_EQ(python.exitCode(), 0);
  } else if (label == QLatin1String("Folder")) {
    ASSERT_TRUE(QDir().mkdir(output));
  } else if (label == QLatin1String("Link")) {
    ASSERT_TRUE(QFile::link(target, output));
  } else if (label == QLatin1String("DanglingLink")) {
    // Points at nowhere.zip, which does not exist. The end of the test checks that the run did not
    // create it through the link.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("nowhere.zip")), output));
  } else {
    // MissingFolder: the output lies in a folder that does not exist.
    output = Path(QStringLiteral("missing/out.zip"));
  }
  const CliRun run =
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-o"), output});
  EXPECT_EQ(run.exit_code, 2) << run.err.toStdString();
  const QString reason = QString::fromLatin1(GetParam().reason);
  // The expected text depends on the case. For Folder: "The archive cannot be written there:
  // <dir>/o is a folder.". For MissingFolder, the path is not repeated and %1 becomes
  // <dir>/missing.
  EXPECT_EQ(run.err.trimmed(), QStringLiteral("The archive cannot be written there: ") +
                                   (label == QLatin1String("MissingFolder")
                                        ? reason.arg(Path(QStringLiteral("missing")))
                                        : output + QLatin1Char(' ') + reason));
  // No "Packing" progress line: the output was checked before reading the world.
  EXPECT_FALSE(run.err.contains(QStringLiteral("Packing"))) << "refused before packing";
  EXPECT_EQ(test::ReadAll(target), QByteArray("the user's own file"));
  // stat follows links, so this reads the mode of target.txt itself.
  struct stat meta {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &meta), 0);
  EXPECT_EQ(meta.st_mode & 0777, 0644u);
  // The dangling link's target was not created through the link.
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("nowhere.zip"))));
  // Nothing beside the output either: no temporary archive was begun.
  for (const QString& entry : Entries(dir_.path()))
    EXPECT_FALSE(entry.startsWith(QStringLiteral("o."))) << entry.toStdString();
}

// Six kinds: FIFO, socket, folder, link to a file, dangling link, and a folder that does not
// exist.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SavesPackOutput,
    ::testing::Values(
        OutputCase{"Fifo", "is a FIFO (named pipe)."}, OutputCase{"Socket", "is a socket."},
        OutputCase{"Folder", "is a folder."},
        OutputCase{"Link", "is a symbolic link; the archive is not written through links."},
        OutputCase{"DanglingLink", "is a symbolic link; the archive is not written through links."},
        OutputCase{"MissingFolder", "the folder %1 does not exist."}),
    [](const ::testing::TestParamInfo<OutputCase>& param_info) { return param_info.param.label; });

// Check and pack both refuse a file too large for a zip entry. Check names it and exits 1; pack
// fails with exit 1 and leaves no archive at the output.
TEST_F(SavesCli, PackAndCheckNameWhatTheArchiveCannotHold) {
  const QString world = AddWorld(QStringLiteral("W1"));
  // A sparse file just over the archive's 4 GiB entry limit: no disk space is used.
  const QString huge = world + QStringLiteral("/huge.bin");
  // Writes an empty file that truncate then extends. A sparse file takes no blocks for its length.
  Write(QDir(dir_.path()).relativeFilePath(huge), QByteArray());
  // 0x100000000 = 4294967296 bytes, exactly 4 GiB. The message says a file must stay below that,
  // so this size is refused.
  ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 0x100000000LL), 0);

  const CliRun check = Cli({QStringLiteral("saves"), QStringLiteral("check"), world});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.err.trimmed(),
            QStringLiteral("This folder cannot be uploaded: huge.bin is too large for the archive "
                           "(4294967296 bytes; a file must stay below 4 GiB): the upload would "
                           "fail."))
      << check.err.toStdString();

  const QString archive = Path(QStringLiteral("out.zip"));
  // Pack finds the same file and ends with "Compressed file failed!" plus the reason.
  const CliRun pack =
      Cli({QStringLiteral("saves"), QStringLiteral("pack"), world, QStringLiteral("-o"), archive});
  EXPECT_EQ(pack.exit_code, 1);
  EXPECT_TRUE(pack.err.trimmed().endsWith(
      QStringLiteral("Compressed file failed! huge.bin is too large for the archive.")))
      << pack.err.toStdString();
  // No archive, not even a partial one, is left at the output.
  EXPECT_FALSE(QFileInfo::exists(archive));
}

// XDG_CACHE_HOME is the temporary cache folder, so the private folder is cache/quillet. Here it is
// a link to elsewhere, and pack without -o refuses it, naming the link. elsewhere stays empty.
TEST_F(SavesCli, PackNamesACacheFolderThatIsALink) {
  const QString world = AddWorld(QStringLiteral("W1"));
  QDir().mkpath(Path(QStringLiteral("cache")));
  QDir().mkpath(Path(QStringLiteral("elsewhere")));
  ASSERT_TRUE(
      QFile::link(Path(QStringLiteral("elsewhere")), Path(QStringLiteral("cache/quillet"))));
  const CliRun pack = Cli({QStringLiteral("saves"), QStringLiteral("pack"), world});
  EXPECT_EQ(pack.exit_code, 1);
  EXPECT_EQ(pack.err.trimmed(),
            QStringLiteral("Compressed file failed! No private folder for the archive: %1: is a "
                           "link.")
                .arg(Path(QStringLiteral("cache/quillet"))));
  EXPECT_TRUE(Entries(Path(QStringLiteral("elsewhere"))).isEmpty());
}

// Runs quillet-cli as the unprivileged user 65534 (the tests run as root here, for whom every
// file is readable). Empty when there is no way to.
QStringList UnprivilegedPrefix() {
  // Not root: a lone "--" tells the pack lambda to run the program directly.
  if (::geteuid() != 0) return {QStringLiteral("--")};
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  // Root without setpriv: empty, and the test is skipped.
  if (setpriv.isEmpty()) return {};
  // setpriv sets the real and effective user and group to 65534 and drops the supplementary groups
  // before running the program.
  return {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
          QStringLiteral("--clear-groups")};
}

// A file or folder of the world made unreadable, and the text the failure's "reason" must contain.
struct UnreadableCase {
  const char* label;
  const char* path;  // relative to the world; made unreadable (a folder also unlistable)
  const char* named;
};

// The SavesCli fixture with one UnreadableCase per run.
class SavesPackUnreadable : public SavesCli,
                            public ::testing::WithParamInterface<UnreadableCase> {};

// The same pack that succeeds while everything is readable fails with exit 1 once one entry is
// unreadable to the user. The old archive keeps its bytes, and no other entry appears in out.
TEST_P(SavesPackUnreadable, FailsThePackAndLeavesTheOldArchive) {
  const QStringList prefix = UnprivilegedPrefix();
  if (prefix.isEmpty()) GTEST_SKIP() << "running as root without setpriv: no unprivileged user";
  const QString world = AddWorld(QStringLiteral("W1"));
  // A deeper player file, so the SubFolder case has content that the pack can no longer reach.
  Write(QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/W1/Players/sub/"
                       "0002.sav"),
        "deeper");
  // The "older archive" that the failing pack must leave untouched.
  Write(QStringLiteral("out/PalSavedInfo.zip"), "an older archive");
  const QString archive = Path(QStringLiteral("out/PalSavedInfo.zip"));
  // Everything readable by the other user, the output folder writable.
  QProcess chmod;
  // a+rX gives every user read access to all entries, and search access to folders and to files
  // already executable, so user 65534 can reach the world.
  chmod.start(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), dir_.path()});
  ASSERT_TRUE(chmod.waitForFinished());
  // out is writable by all, so the other user can create its archive there, and the archive itself
  // is writable by all.
  ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("out"))).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), 0666), 0);

  // For prefix {"--"}, prefix.mid(1) is empty, the list starts with the program's path, and
  // arguments.mid(1) drops it again. For setpriv, the list is setpriv's switches, then the program
  // and its arguments, all run by setpriv.
  const auto pack = [&] {
    QStringList arguments = prefix.mid(1);
    arguments << QStringLiteral(QUILLET_CLI_PATH) << QStringLiteral("--json")
              << QStringLiteral("saves") << QStringLiteral("pack") << world << QStringLiteral("-o")
              << archive;
    return prefix[0] == QLatin1String("--")
               ? RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments.mid(1), Environment())
               : RunCli(prefix[0], arguments, Environment());
  };
  // The same run succeeds while everything is readable: the failure below is the file's.
  const CliRun readable = pack();
  // A baseline: if this fails, the failure below could not be blamed on the unreadable entry.
  ASSERT_EQ(readable.exit_code, 0) << readable.out.toStdString() << readable.err.toStdString();
  // The successful pack replaced the old archive, so it is written again before the failing run.
  Write(QStringLiteral("out/PalSavedInfo.zip"), "an older archive");

  const QString target = world + u'/' + QString::fromLatin1(GetParam().path);
  // Mode 0 takes all access away from the user; for a folder, it can no longer be listed or
  // entered.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0), 0);
  const CliRun run = pack();
  ::chmod(QFile::encodeName(target).constData(), 0755);
  // After the run the mode is put back, so the temporary folder can still be removed.
  EXPECT_EQ(run.exit_code, 1) << run.err.toStdString();
  // With --json the reply is a JSON object on stdout. Its "message" starts with the pack failure,
  // and its "reason" names the entry.
  const QJsonObject reply = QJsonDocument::fromJson(run.out.toUtf8()).object();
  EXPECT_TRUE(reply.value(QStringLiteral("message"))
                  .toString()
                  .startsWith(QStringLiteral("Compressed file failed! ")))
      << run.out.toStdString();
  EXPECT_TRUE(reply.value(QStringLiteral("reason"))
                  .toString()
                  .contains(QString::fromLatin1(GetParam().named)))
      << run.out.toStdString();
  // The failing pack left the old archive's bytes, and out holds no temporary file.
  EXPECT_EQ(test::ReadAll(archive), QByteArray("an older archive"));
  EXPECT_EQ(Entries(Path(QStringLiteral("out"))), QStringList{"PalSavedInfo.zip"});
}

// One unreadable file and one unreadable subfolder.
INSTANTIATE_TEST_SUITE_P(
    Entries, SavesPackUnreadable,
    ::testing::Values(UnreadableCase{"File", "Players/0001.sav", "Players/0001.sav"},
                      UnreadableCase{"SubFolder", "Players/sub", "Players/sub"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& param_info) {
      return param_info.param.label;
    });

// A .sav as the game writes it: two 32-bit little-endian lengths, "PlZ", the save type, the body.
QByteArray GameSave(int body_size) {
  QByteArray bytes(8, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(body_size * 2), bytes.data());
  qToLittleEndian<quint32>(static_cast<quint32>(body_size), bytes.data() + 4);
  return bytes + QByteArray("PlZ\x32") + QByteArray(body_size, 'z');
}

// Check reports Level.sav, the upload size with its backup share, and warnings for a cut-short
// player file and for WorldOption.sav. It exits 1 only when Level.sav cannot be used.
TEST_F(SavesCli, CheckTellsWhatTheFolderHoldsAndRefusesOnlyAMissingLevel) {
  const QString world = Path(QStringLiteral("world"));
  // Level.sav: 12 + 2 MiB bytes.
  Write(QStringLiteral("world/Level.sav"), GameSave(2 * 1024 * 1024));
  Write(QStringLiteral("world/LevelMeta.sav"), GameSave(100));
  // Three bytes, fewer than the header's 12, so check warns that the file is cut short but still
  // allows the upload.
  Write(QStringLiteral("world/Players/0001.sav"), "PlM");  // cut short inside its header
  Write(QStringLiteral("world/WorldOption.sav"), GameSave(100));
  // The backup: 12 + 1 MiB bytes.
  Write(QStringLiteral("world/backup/world/1/Level.sav"), GameSave(1024 * 1024));

  const CliRun text = Cli({QStringLiteral("saves"), QStringLiteral("check"), world});
  EXPECT_EQ(text.exit_code, 0) << text.err.toStdString();
  EXPECT_TRUE(text.out.contains(QStringLiteral("Level.sav: present\n"))) << text.out.toStdString();
  // 2 MiB + 12, plus 112 twice, plus 3, plus 1 MiB + 12, is 3145979 bytes ≈ 3.0 MiB; the backup's
  // 1048588 bytes ≈ 1.0 MiB.
  EXPECT_TRUE(text.out.contains(QStringLiteral("Upload size: 3.0 MiB, of which backup/: 1.0 MiB")))
      << text.out.toStdString();
  EXPECT_TRUE(text.out.contains(
      QStringLiteral("Warning: Players/0001.sav is cut short: it may have been copied while the "
                     "game was writing it.")))
      << text.out.toStdString();
  EXPECT_TRUE(text.out.contains(QStringLiteral("Warning: WorldOption.sav is present")))
      << text.out.toStdString();

  const CliRun json =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("check"), world});
  const QJsonObject reply = QJsonDocument::fromJson(json.out.toUtf8()).object();
  EXPECT_EQ(reply.value(QStringLiteral("can_upload")).toBool(), true);
  EXPECT_EQ(reply.value(QStringLiteral("bad_headers")).toArray(),
            QJsonArray{QStringLiteral("Players/0001.sav")});
  // Only the backup's Level.sav: 12 + 1048576 = 1048588.
  EXPECT_EQ(reply.value(QStringLiteral("backup_bytes")).toInteger(), 12 + 1024 * 1024);
  EXPECT_EQ(reply.value(QStringLiteral("has_world_option")).toBool(), true);
  // The text form points to the two options that leave out the backup and WorldOption.sav.
  EXPECT_TRUE(text.out.contains(QStringLiteral("--without-backups leaves it out")))
      << text.out.toStdString();
  EXPECT_TRUE(text.out.contains(QStringLiteral("--without-world-option uploads the world")));

  // Both left out: the sizes saved are told, and WorldOption.sav is no longer warned about.
  const CliRun filtered =
      Cli({QStringLiteral("--json"), QStringLiteral("saves"), QStringLiteral("check"), world,
           QStringLiteral("--without-world-option"), QStringLiteral("--without-backups")});
  // The JSON reply of a check with both options.
  const QJsonObject lean = QJsonDocument::fromJson(filtered.out.toUtf8()).object();
  // Backup plus WorldOption.sav: 1048588 + 112 = 1048700 bytes.
  EXPECT_EQ(lean.value(QStringLiteral("saved_bytes")).toInteger(), (12 + 1024 * 1024) + (12 + 100));
  // The filtered total is the unfiltered total minus the bytes left out.
  EXPECT_EQ(lean.value(QStringLiteral("total_bytes")).toInteger(),
            reply.value(QStringLiteral("total_bytes")).toInteger() -
                lean.value(QStringLiteral("saved_bytes")).toInteger());
  // No warning equals WorldOption.sav; the loop below checks that none even starts with it.
  EXPECT_FALSE(lean.value(QStringLiteral("warnings"))
                   .toArray()
                   .contains(QJsonValue(QStringLiteral("WorldOption.sav"))));
  for (const QJsonValue& warning : lean.value(QStringLiteral("warnings")).toArray())
    EXPECT_FALSE(warning.toString().startsWith(QStringLiteral("WorldOption.sav")));

  // A Level.sav cut short stops, naming it.
  QByteArray cut_short = GameSave(2 * 1024 * 1024);
  // Replaces bytes 8 to 11, the marker and its type byte. After this change, per the comment
  // beside it, the stored length must fit the file.
  cut_short.replace(8, 4, "PlM\x31");  // one stream: its length must fit the file
  // One byte less than the length needs, so Level.sav is cut short, and this time check refuses
  // the folder.
  Write(QStringLiteral("world/Level.sav"), cut_short.chopped(1));
  const CliRun cut = Cli({QStringLiteral("saves"), QStringLiteral("check"), world});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_TRUE(cut.err.contains(QStringLiteral(
      "This folder cannot be uploaded: Level.sav is cut short: it may have been copied while the "
      "game was writing it.")))
      << cut.err.toStdString();

  // Without Level.sav, check prints "Level.sav: missing" on stdout and exits 1.
  ASSERT_TRUE(QFile::remove(world + QStringLiteral("/Level.sav")));
  const CliRun missing = Cli({QStringLiteral("saves"), QStringLiteral("check"), world});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(missing.out.contains(QStringLiteral("Level.sav: missing")))
      << missing.out.toStdString();
  // Check never contacts the supplier.
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

// The upload's archive is made in cache/quillet, not in TMPDIR, and is removed after sending. A
// link in TMPDIR named like the archive leaves its target unchanged.
TEST_F(SavesCli, UploadArchiveGoesToAPrivateFolderAndIsRemoved) {
  const QString world = AddWorld(QStringLiteral("W1"));
  const QString victim = Path(QStringLiteral("victim.txt"));
  Write(QStringLiteral("victim.txt"), "not yours");
  // If the archive were written at TMPDIR/PalSavedInfo.zip, it would go through this link into
  // victim.txt.
  ASSERT_TRUE(QFile::link(victim, Path(QStringLiteral("PalSavedInfo.zip"))));  // in TMPDIR
  const CliRun sent =
      Cli({QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("upload"), world});
  EXPECT_EQ(sent.exit_code, 0) << sent.err.toStdString();
  ASSERT_EQ(emulator_.Journal().size(), 1);
  EXPECT_EQ(emulator_.Journal()[0].verdict, QStringLiteral("ok"));
  const QString folder = Path(QStringLiteral("cache/quillet"));
  struct stat meta {};
  // lstat does not follow links: cache/quillet must be a real folder.
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &meta), 0);
  EXPECT_TRUE(S_ISDIR(meta.st_mode));
  // The mask 07777 keeps the special bits too, so the mode must be exactly 0700.
  EXPECT_EQ(meta.st_mode & 07777, 0700u);
  EXPECT_TRUE(Entries(folder).isEmpty()) << "the archive is removed after the upload";
  EXPECT_EQ(test::ReadAll(victim), QByteArray("not yours"));
}

// SIGINT during the transfer ends the upload with exit 130 and a cancel message. No request
// succeeds, the emulator stores no upload, and the private folder is emptied.
TEST_F(SavesCli, CtrlCWhileSendingStopsCleanly) {
  // 6 MiB that do not compress, so the archive stays about that large.
  const QString world = AddLargeWorld(QStringLiteral("W1"), 6);
  test::Fault slow_link;
  // The emulator reads 512 KiB per second, so the archive takes at least 12 seconds to arrive,
  // leaving time to interrupt it.
  slow_link.read_bytes_per_sec = 512 * 1024;
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), slow_link));

  QProcess process;
  process.setProcessEnvironment(Environment());
  // No terminal on stdin; --yes below answers the confirmation.
  process.setStandardInputFile(QProcess::nullDevice());
  // Progress lines go to stderr, so line reading uses that channel.
  process.setReadChannel(QProcess::StandardError);
  process.start(QStringLiteral(QUILLET_CLI_PATH),
                {QStringLiteral("--api-base-url=") + emulator_.base_url(), QStringLiteral("--yes"),
                 QStringLiteral("saves"), QStringLiteral("upload"), world});
  // One 60-second budget shared by all the line reads below.
  const QDeadlineTimer deadline(60000);
  bool sending = false;
  while (!sending) {
    const std::optional<QByteArray> line = test::ReadLineBefore(process, deadline);
    // No line before the deadline, or the process ended: the loop stops with sending still false.
    if (!line) break;
    // A Sending line short of 100% means the transfer is under way but not finished.
    sending = line->startsWith("Sending") && !line->contains("100%");
  }
  ASSERT_TRUE(sending) << "no sending progress seen";
  // SIGINT is what a terminal sends for Ctrl+C.
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  // A normal exit with code 130 (128 plus SIGINT's number, 2) means the program handled the signal
  // itself instead of being killed by it.
  EXPECT_EQ(process.exitCode(), 130);
  EXPECT_TRUE(process.readAllStandardError().contains(
      "Upload cancelled. The server's archive was not changed."));
  // Whatever requests reached the emulator, none ended with "ok" or carried parts.
  for (const test::JournalEntry& entry : emulator_.Journal()) {
    EXPECT_NE(entry.verdict, QStringLiteral("ok"));
    EXPECT_TRUE(entry.parts.isEmpty());
  }
  EXPECT_TRUE(emulator_.State().value(QStringLiteral("uploads")).toArray().isEmpty());
  EXPECT_TRUE(Entries(Path(QStringLiteral("cache/quillet"))).isEmpty());
}

// The entry names of the archive the supplier received last, read by Python's zipfile.
QStringList ReceivedEntries(const QJsonObject& state) {
  // The supplier's state lists each received archive with its path; the last one is read.
  const QJsonArray uploads = state.value(QStringLiteral("uploads")).toArray();
  // A placeholder instead of an empty list, so a failed comparison shows what went wrong.
  if (uploads.isEmpty()) return {QStringLiteral("(nothing received)")};
  QProcess python;
  // zipfile's namelist prints one entry name per line. python3 must be on PATH.
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1])"
                               ".namelist()))"),
                uploads.last().toObject().value(QStringLiteral("path")).toString()});
  // A minute at most; a timeout or error gives another readable placeholder.
  if (!python.waitForFinished(60000) || python.exitCode() != 0)
    return {QStringLiteral("(unreadable)")};
  QStringList names =
      QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // Sorted, so the comparison does not depend on the order inside the archive.
  names.sort();
  return names;
}

// --index N uploads entry N of saves detect (newest first); the filters reach the archive.
TEST_F(SavesCli, UploadByIndexWithAndWithoutWorldOption) {
  // Uploading by number picks the world detect shows with that number, and the options that leave
  // out WorldOption.sav or the backups shape what the supplier receives.
  const QString older = AddWorld(QStringLiteral("OLDER"));
  const QString newer = AddWorld(QStringLiteral("NEWER"));
  Write(QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/OLDER/"
                       "WorldOption.sav"),
        "option");
  Write(QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/OLDER/backup/"
                       "world/1/Level.sav"),
        "old level");
  // OLDER's Level.sav is set a day before NEWER's, so NEWER is number 1 and OLDER number 2.
  for (const auto& [world, day] : {std::pair{older, 1}, std::pair{newer, 2}}) {
    QFile level(world + QStringLiteral("/Level.sav"));
    ASSERT_TRUE(level.open(QIODevice::ReadWrite));
    ASSERT_TRUE(level.setFileTime(QDateTime(QDate(2026, 3, day), QTime(12, 0), QTimeZone::utc()),
                                  QFileDevice::FileModificationTime));
  }
  struct Case {
    QStringList arguments;
    QStringList entries;
  };
  // Files every world has. OLDER also holds WorldOption.sav and a backup.
  const QStringList base = {"Level.sav", "Players/0001.sav"};
  // Both "--index N" and "--index=N" are used. Each option removes its own files from OLDER's
  // archive, and NEWER has nothing to leave out.
  const Case cases[] = {
      {{"--index", "2"},
       QStringList(base) << "WorldOption.sav"
                         << "backup/world/1/Level.sav"},
      {{"--index=2", "--without-world-option"}, QStringList(base) << "backup/world/1/Level.sav"},
      {{"--index", "2", "--without-world-option", "--without-backups"}, base},
      {{"--index=1"}, base},
  };
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    // Each upload starts with no last-restart file under state/quillet, as the first one does.
    QFile::remove(Path(QStringLiteral("state/quillet/last-restart")));
    const CliRun run = Cli(
        QStringList{QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("upload")} +
        c.arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
    ++sent;
    // Each case must add exactly one received archive, so a case that sent nothing fails here.
    ASSERT_EQ(emulator_.State().value(QStringLiteral("uploads")).toArray().size(), sent);
    QStringList expected = c.entries;
    expected.sort();
    EXPECT_EQ(ReceivedEntries(emulator_.State()), expected);
  }
  QFile::remove(Path(QStringLiteral("state/quillet/last-restart")));
  // Only two worlds exist: number 3 is a usage error, exit 2, and nothing more is sent.
  const CliRun missing = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                              QStringLiteral("upload"), QStringLiteral("--index=3")});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_TRUE(missing.err.contains(QStringLiteral("no world numbered 3")))
      << missing.err.toStdString();
  EXPECT_EQ(emulator_.State().value(QStringLiteral("uploads")).toArray().size(), sent);
}

// A change to a fresh world that both check and upload must refuse.
struct RefusedCase {
  const char* label;
  std::function<void(const QString& world)> change;
  const char* reason;  // the check's and the upload's reason starts so
};

// The SavesCli fixture with one RefusedCase per run.
class SavesCheckAndUploadAgree : public SavesCli,
                                 public ::testing::WithParamInterface<RefusedCase> {};

// What the check refuses, the upload refuses too, with the same reason and nothing sent.
TEST_P(SavesCheckAndUploadAgree, RefuseTheSameFolders) {
  // Check and upload refuse the same changed folder with exit 1 and the same reason. No request
  // reaches the emulator.
  const QString world = AddWorld(QStringLiteral("W1"));
  // A world outside the folder, for links that lead out of it.
  Write(QStringLiteral("Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/elsewhere/Level.sav"),
        QByteArray(300000, 'L'));
  // Applies this case's change to the world just made.
  GetParam().change(world);
  const QString reason = QString::fromLatin1(GetParam().reason);
  const CliRun check = Cli({QStringLiteral("saves"), QStringLiteral("check"), world});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_TRUE(check.err.contains(reason)) << check.err.toStdString();
  const CliRun upload =
      Cli({QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("upload"), world});
  EXPECT_EQ(upload.exit_code, 1);
  EXPECT_TRUE(upload.err.contains(reason)) << upload.err.toStdString();
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

// Replaces `name` in the world by a link to `target` (relative to the world's folder).
void Relink(const QString& world, const char* name, const char* target) {
  // Whatever is at the name goes first, a folder with all it holds, because QFile::link does not
  // replace an existing entry.
  const QString at = world + u'/' + QString::fromLatin1(name);
  if (QFileInfo(at).isDir())
    QDir(at).removeRecursively();
  else
    QFile::remove(at);
  // The target is resolved against the world and cleaned: .../SaveGames/0/W1 +
  // "/../../elsewhere/Level.sav" becomes .../SaveGames/elsewhere/Level.sav, the file the test
  // wrote outside the world.
  ASSERT_TRUE(QFile::link(QDir::cleanPath(world + u'/' + QString::fromLatin1(target)), at));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SavesCheckAndUploadAgree,
    ::testing::Values(RefusedCase{"NoLevel",
                                  [](const QString& world) {
                                    // No Level.sav at all.
                                    QFile::remove(world + QStringLiteral("/Level.sav"));
                                  },
                                  "Level.sav is missing"},
                      RefusedCase{"EmptyLevel",
                                  [](const QString& world) {
                                    // Opening with Truncate leaves a zero-byte Level.sav, reported
                                    // as cut short.
                                    QFile level(world + QStringLiteral("/Level.sav"));
                                    ASSERT_TRUE(
                                        level.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                  },
                                  "Level.sav is cut short"},
                      RefusedCase{"LevelLinkLeadingOut",
                                  [](const QString& world) {
                                    // A Level.sav that links out of the world counts as missing,
                                    // not as the file it points to.
                                    Relink(world, "Level.sav", "../../elsewhere/Level.sav");
                                  },
                                  "Level.sav is missing"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param_info) { return param_info.param.label; });

// With two worlds, upload --auto refuses to choose. A folder above the worlds is refused with the
// same text as pack's.
TEST_F(SavesCli, UploadRefusesInvalidFoldersAndAmbiguousDetection) {
  AddWorld(QStringLiteral("W1"));
  // AddWorld returns .../SaveGames/0/W2; chopping "/W2" gives .../SaveGames/0, the folder holding
  // both worlds.
  const QString root = AddWorld(QStringLiteral("W2")).chopped(3);
  const CliRun ambiguous = Cli({QStringLiteral("--yes"), QStringLiteral("saves"),
                                QStringLiteral("upload"), QStringLiteral("--auto")});
  EXPECT_EQ(ambiguous.exit_code, 1);
  EXPECT_TRUE(ambiguous.err.contains(QStringLiteral("There are multiple archive files")))
      << ambiguous.err.toStdString();

  // That folder holds no Level.sav of its own, so upload refuses it.
  const CliRun invalid =
      Cli({QStringLiteral("--yes"), QStringLiteral("saves"), QStringLiteral("upload"), root});
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err.trimmed(), kAddSaveFailed);
  // Neither refusal sent anything to the supplier.
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

}  // namespace
}  // namespace quillet
