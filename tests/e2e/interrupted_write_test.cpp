// Power loss and kill: the interrupted-writer helper saves the local settings file (or packs the
// upload archive) through the real code in a loop, and is killed with SIGKILL after a random
// delay, round after round. After every kill the file under the final name is the old or the new
// generation, complete: the settings file parses to exactly one generation's option list, the
// archive's central directory and every entry's CRC check out with an independent reader (Python's
// zipfile) and its entries are one generation's. Never a mix, never an empty file, and no
// temporary file left beside it. Prints how many saves were cut in the middle.
#include "e2e/interrupted_writes.h"
#include "saves/file_tree.h"
#include "saves/save_archive.h"
#include "support/process_line.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace quillet {
namespace {

constexpr int kRoundsPerWriter = 100;
constexpr int kStartTimeoutMs = 15000;
// The kill comes at most this many saves' time after the first save began (measured before the
// rounds), so that it lands in the first, a middle or a later save.
constexpr int kKillWithinSaves = 2;

QString WriterPath() { return QStringLiteral(INTERRUPTED_WRITER_PATH); }

// What the helper said before it was killed.
struct RoundOutput {
  qint64 last_begun = -1;
  qint64 last_ended = -1;
  bool interrupted() const { return last_begun > last_ended; }
};

RoundOutput ParseOutput(const QByteArray& output) {
  RoundOutput parsed;
  for (const QByteArray& line : output.split('\n')) {
    if (line.startsWith(test::kBeginLine))
      parsed.last_begun = line.mid(qstrlen(test::kBeginLine)).toLongLong();
    else if (line.startsWith(test::kEndLine))
      parsed.last_ended = line.mid(qstrlen(test::kEndLine)).toLongLong();
  }
  return parsed;
}

// Starts the helper with `arguments`, kills it at a random moment after its first save began,
// and returns what it printed; nothing when it did not start saving.
std::optional<RoundOutput> RunAndKill(const QStringList& arguments, int max_delay_us) {
  QProcess writer;
  writer.setProcessChannelMode(QProcess::SeparateChannels);
  writer.start(WriterPath(), arguments);
  if (!writer.waitForStarted(kStartTimeoutMs)) return std::nullopt;
  QByteArray output;
  const QDeadlineTimer deadline(kStartTimeoutMs);
  const std::optional<QByteArray> first = test::ReadLineBefore(writer, deadline);
  if (!first || !first->startsWith(test::kBeginLine)) {
    writer.kill();
    writer.waitForFinished();
    ADD_FAILURE() << "the writer did not begin: " << writer.readAllStandardError().toStdString();
    return std::nullopt;
  }
  output += *first;
  QThread::usleep(QRandomGenerator::global()->bounded(max_delay_us));
  writer.kill();
  writer.waitForFinished(kStartTimeoutMs);
  output += writer.readAllStandardOutput();
  EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit)
      << "the writer ended before the kill: " << writer.readAllStandardError().toStdString();
  return ParseOutput(output);
}

// The names in `folder` other than `kept`. A kill between the two steps of the commit (the
// finished file linked under a temporary name, then renamed over the final one) can leave the
// finished file under its temporary name, "<kept>.XXXXXX", owner-only like the file itself.
QStringList Leftovers(const QString& folder, const QString& kept) {
  QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  names.removeAll(kept);
  return names;
}

// Checks what a kill left beside the file (see Leftovers) and removes it: only a complete save
// under a temporary name, owner-only, is allowed. Returns how many there were.
int CheckAndRemoveLeftovers(const QString& folder, const QString& kept,
                            const std::function<bool(const QString& path)>& complete) {
  const QStringList names = Leftovers(folder, kept);
  for (const QString& name : names) {
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(name.startsWith(kept + u'.') && name.size() == kept.size() + 7)
        << name.toStdString();
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << name.toStdString();
    EXPECT_TRUE(complete(path)) << "an incomplete leftover " << name.toStdString();
    QFile::remove(path);
  }
  return static_cast<int>(names.size());
}

// Whether `generation`, found after a round, is what the round may leave: the save in progress
// at the kill, the last one that finished in the round, or (when none finished) the one found
// after the round before.
bool AllowedGeneration(qint64 generation, const RoundOutput& output, qint64 previous) {
  if (generation == output.last_begun) return true;
  return output.last_ended >= 0 ? generation == output.last_ended : generation == previous;
}

// How long one save takes on this machine now: the time from the helper's first "begin" to its
// first "end", in microseconds.
qint64 MeasureSaveUs(const QStringList& arguments) {
  QProcess writer;
  writer.start(WriterPath(), arguments);
  const QDeadlineTimer deadline(kStartTimeoutMs);
  const std::optional<QByteArray> begun = test::ReadLineBefore(writer, deadline);
  QElapsedTimer timer;
  timer.start();
  const std::optional<QByteArray> ended = test::ReadLineBefore(writer, deadline);
  const qint64 elapsed = timer.nsecsElapsed() / 1000;
  writer.kill();
  writer.waitForFinished();
  EXPECT_TRUE(begun && ended && ended->startsWith(test::kEndLine))
      << "the writer did not save: " << writer.readAllStandardError().toStdString();
  return elapsed;
}

struct RoundStats {
  int interrupted = 0;  // saves the kills cut in the middle
  int completed = 0;    // saves that finished before a kill
};

// Runs the kill rounds, after measuring a save with `calibration_arguments` (another file):
// `arguments` for the next first generation, `check` of the file after a round, returning the
// generation it found there (generation 0 is there before the first round).
RoundStats RunRounds(
    const QStringList& calibration_arguments,
    const std::function<QStringList(qint64 first)>& arguments,
    const std::function<qint64(const RoundOutput& output, qint64 previous)>& check) {
  qint64 next = 1;
  qint64 previous = 0;
  RoundStats stats;
  const qint64 save_us = MeasureSaveUs(calibration_arguments);
  const int max_delay_us =
      static_cast<int>(std::clamp<qint64>(save_us * kKillWithinSaves, 1000, 2000000));
  std::printf("one save takes %lld us; kills within %d us\n", static_cast<long long>(save_us),
              max_delay_us);
  for (int round = 0; round < kRoundsPerWriter; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::optional<RoundOutput> output = RunAndKill(arguments(next), max_delay_us);
    if (!output) {
      ADD_FAILURE() << "the writer did not run";
      return stats;
    }
    if (output->interrupted()) ++stats.interrupted;
    if (output->last_ended >= 0) stats.completed += static_cast<int>(output->last_ended - next + 1);
    previous = check(*output, previous);
    if (::testing::Test::HasFailure()) return stats;
    next = output->last_begun + 1;
  }
  return stats;
}

TEST(InterruptedWrites, LocalSettingsFileIsTheOldOrTheNewGenerationAfterEveryKill) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath("state/quillet");
  const QString file = folder + "/VardoPalServerConfig.ini";
  // Generation 0 is there before the first kill.
  ASSERT_TRUE(test::GenerationOptions(0).SaveToFile(file));

  int leftovers = 0;
  const RoundStats stats = RunRounds(
      {"settings", dir.filePath("calibration/VardoPalServerConfig.ini"), "1"},
      [&](qint64 first) {
        return QStringList{"settings", file, QString::number(first)};
      },
      [&](const RoundOutput& output, qint64 previous) -> qint64 {
        WorldOptionList read;
        EXPECT_TRUE(read.LoadFromFile(file)) << "the file is missing, empty or unreadable";
        const qint64 generation =
            read.FindValue("ServerName").section(' ', 1).chopped(1).toLongLong();
        EXPECT_TRUE(AllowedGeneration(generation, output, previous))
            << "generation " << generation << " after saves " << output.last_ended << " (done), "
            << output.last_begun << " (begun), " << previous << " before";
        EXPECT_EQ(read.options(), test::GenerationOptions(generation).options())
            << "a mix of two saves";
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        leftovers +=
            CheckAndRemoveLeftovers(folder, "VardoPalServerConfig.ini", [](const QString& path) {
              WorldOptionList left;
              if (!left.LoadFromFile(path)) return false;
              const qint64 g = left.FindValue("ServerName").section(' ', 1).chopped(1).toLongLong();
              return left.options() == test::GenerationOptions(g).options();
            });
        return generation;
      });
  std::printf(
      "local settings file: %d kills, %d saves interrupted in the middle, %d finished, %d "
      "finished files left under a temporary name\n",
      kRoundsPerWriter, stats.interrupted, stats.completed, leftovers);
  RecordProperty("interrupted_settings_saves", stats.interrupted);
  EXPECT_GT(stats.interrupted, 0);
}

TEST(InterruptedWrites, UploadArchiveIsTheOldOrTheNewGenerationAfterEveryKill) {
  testing::FileTree tree;
  ASSERT_TRUE(tree.valid());
  const QString save = tree.MakeDir("save");
  tree.Write("save/Level.sav",
             testing::RandomBytes(128 * 1024, 3) + testing::TextBytes(512 * 1024));
  tree.Write("save/LevelMeta.sav", testing::RandomBytes(4096, 4));
  tree.Write("save/Players/00000000000000000000000000000001.sav", testing::TextBytes(64 * 1024));
  tree.Write("save/generation.txt", test::GenerationFileBytes(0));
  const QString folder = tree.MakeDir("work");
  const QString archive = folder + "/PalSavedInfo.zip";
  const QString kept = tree.MakeDir("kept");
  const QStringList entries = {"Level.sav", "LevelMeta.sav",
                               "Players/00000000000000000000000000000001.sav", "generation.txt"};

  // After each kill the archive is copied aside with the generations it may hold; one run of the
  // independent reader checks them all at the end.
  QStringList copies;
  QList<RoundOutput> outputs;
  // Generation 0 is there before the first kill.
  ASSERT_TRUE(PackSaveFolder(save, archive));
  int leftovers = 0;
  const RoundStats stats = RunRounds(
      {"archive", save, tree.MakeDir("calibration") + "/PalSavedInfo.zip", "1"},
      [&](qint64 first) {
        return QStringList{"archive", save, archive, QString::number(first)};
      },
      [&](const RoundOutput& output, qint64) -> qint64 {
        leftovers += CheckAndRemoveLeftovers(folder, "PalSavedInfo.zip", [](const QString& path) {
          QFile left(path);
          // Complete up to its end of central directory record.
          return left.open(QIODevice::ReadOnly) && left.size() > 22 &&
                 left.seek(left.size() - 22) && left.read(4) == QByteArrayLiteral("PK\x05\x06");
        });
        EXPECT_GT(QFileInfo(archive).size(), 0) << "the archive is missing or empty";
        const QString copy = QStringLiteral("%1/round-%2.zip").arg(kept).arg(copies.size());
        EXPECT_TRUE(QFile::copy(archive, copy));
        copies << copy;
        outputs.append(output);
        return -1;  // which generation it holds, the independent reader says at the end
      });
  std::printf(
      "upload archive: %d kills, %d packs interrupted in the middle, %d finished, %d finished "
      "archives left under a temporary name\n",
      kRoundsPerWriter, stats.interrupted, stats.completed, leftovers);
  RecordProperty("interrupted_archive_packs", stats.interrupted);
  EXPECT_GT(stats.interrupted, 0);
  ASSERT_FALSE(copies.isEmpty());

  QProcess reader;
  reader.start("python3", QStringList{QStringLiteral(CHECK_ARCHIVES_SCRIPT), save} + copies);
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const QList<QByteArray> lines = reader.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(lines.size(), copies.size());
  qint64 previous = 0;
  for (int i = 0; i < lines.size(); ++i) {
    const QJsonObject result = QJsonDocument::fromJson(lines[i]).object();
    SCOPED_TRACE(lines[i].toStdString());
    ASSERT_TRUE(result["readable"].toBool()) << "no central directory";
    EXPECT_TRUE(result["testzip"].isNull()) << "an entry's CRC is wrong";
    QStringList names;
    for (const QJsonValue& name : result["names"].toArray()) names << name.toString();
    EXPECT_EQ(names, entries);
    EXPECT_TRUE(result["others_match"].toBool());
    const qint64 generation = result["generation"].toInteger(-2);
    EXPECT_TRUE(AllowedGeneration(generation, outputs[i], previous))
        << "generation " << generation << " after packs " << outputs[i].last_ended << " (done), "
        << outputs[i].last_begun << " (begun), " << previous << " before";
    previous = generation;
  }
}

}  // namespace
}  // namespace quillet
