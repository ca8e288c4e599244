// quillet-cli as a real process, copied into a folder of the test's own so that the log beside the
// program is a file the test controls: the log there is used only when it is ours (a link, a FIFO,
// a file with a second name or another user's file sends the records to the state folder's log,
// leaving them untouched), and at start the copies that interrupted owner-only writes left in our
// private folders are removed once they are an hour old. Test thread only.
#include "support/cli_run.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::RunCli;

class LogsAndLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin"))));
    program_ = Path(QStringLiteral("bin/quillet-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_CLI_PATH), program_));
    ASSERT_EQ(::chmod(QFile::encodeName(program_).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("home"))));
  }

  QString Path(const QString& relative) const { return dir_.filePath(relative); }

  // A command that needs neither the serial nor the supplier.
  CliRun Run() {
    QProcessEnvironment environment = CliEnvironment(dir_.path(), QString());
    environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), Path(QStringLiteral("cache")));
    return RunCli(program_, {QStringLiteral("schedule"), QStringLiteral("remove"), QString()},
                  environment);
  }

  QString BesideLog() const { return Path(QStringLiteral("bin/quillet-cli.log")); }
  QString StateLog() const { return Path(QStringLiteral("state/quillet/quillet-cli.log")); }

  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
  }
  static bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }

  QTemporaryDir dir_;
  QString program_;
};

TEST_F(LogsAndLeftovers, TheLogBesideTheProgramIsOursAndOwnerOnly) {
  ASSERT_EQ(Run().exit_code, 2);
  ASSERT_TRUE(QFileInfo(BesideLog()).isFile());
  struct stat meta {};
  ASSERT_EQ(::lstat(QFile::encodeName(BesideLog()).constData(), &meta), 0);
  EXPECT_EQ(meta.st_mode & 0777, 0600u);
  EXPECT_FALSE(QFileInfo::exists(StateLog()));
  // A second run appends to it.
  ASSERT_TRUE(Write(BesideLog(), "earlier record\n"));
  ASSERT_EQ(Run().exit_code, 2);
  EXPECT_TRUE(Read(BesideLog()).startsWith("earlier record\n"));
  EXPECT_FALSE(QFileInfo::exists(StateLog()));
}

struct NotOursCase {
  const char* label;
};

class LogNotOurs : public LogsAndLeftovers, public ::testing::WithParamInterface<NotOursCase> {};

TEST_P(LogNotOurs, SendsTheRecordsToTheStateFolder) {
  const QString label = QString::fromLatin1(GetParam().label);
  const QString victim = Path(QStringLiteral("victim.txt"));
  ASSERT_TRUE(Write(victim, "not a log\n"));
  const QByteArray log = QFile::encodeName(BesideLog());
  if (label == QLatin1String("Link")) {
    ASSERT_TRUE(QFile::link(victim, BesideLog()));
  } else if (label == QLatin1String("DanglingLink")) {
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("made-through-link")), BesideLog()));
  } else if (label == QLatin1String("Fifo")) {
    ASSERT_EQ(::mkfifo(log.constData(), 0666), 0);
  } else if (label == QLatin1String("SecondName")) {
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), log.constData()), 0);
  } else if (label == QLatin1String("OtherUser")) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    ASSERT_TRUE(Write(BesideLog(), "another user's\n"));
    ASSERT_EQ(::chown(log.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(log.constData(), 0666), 0);
  }
  struct stat before {};
  ASSERT_EQ(::lstat(log.constData(), &before), 0);

  const CliRun run = Run();
  EXPECT_EQ(run.exit_code, 2) << run.err.toStdString();
  EXPECT_EQ(Read(victim), QByteArray("not a log\n"));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("made-through-link"))));
  struct stat after {};
  ASSERT_EQ(::lstat(log.constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  // The state folder's log took the records, saying why.
  EXPECT_TRUE(
      Read(StateLog())
          .contains("Log file " + QFile::encodeName(BesideLog()) + " is not writable or not ours"))
      << Read(StateLog()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogNotOurs,
                         ::testing::Values(NotOursCase{"Link"}, NotOursCase{"DanglingLink"},
                                           NotOursCase{"Fifo"}, NotOursCase{"SecondName"},
                                           NotOursCase{"OtherUser"}),
                         [](const ::testing::TestParamInfo<NotOursCase>& param_info) {
                           return param_info.param.label;
                         });

// Leftovers are old or new "<name>.XXXXXX" copies, in the state folder and the archive's cache
// folder (both owner-only), besides files that only look like them.
TEST_F(LogsAndLeftovers, OldLeftoversOfInterruptedWritesAreRemovedAtStart) {
  const QString state = Path(QStringLiteral("state/quillet"));
  const QString cache = Path(QStringLiteral("cache/quillet"));
  for (const QString& folder : {state, cache}) ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(state).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0700), 0);
  const QDateTime two_hours_ago = QDateTime::currentDateTime().addSecs(-2 * 3600);
  struct Entry {
    QString path;
    bool old;
    bool removed;
  };
  const Entry entries[] = {
      {state + QStringLiteral("/VardoPalServerConfig.ini.Ab12Cd"), true, true},
      {state + QStringLiteral("/last-restart.x9Y8z7"), true, true},
      {cache + QStringLiteral("/PalSavedInfo.zip.q1w2e3"), true, true},
      // Still being written by another run, perhaps.
      {state + QStringLiteral("/VardoPalServerConfig.ini.Zz99Yy"), false, false},
      // Not a name of ours, or not the pattern.
      {state + QStringLiteral("/notes.txt.Ab12Cd"), true, false},
      {state + QStringLiteral("/VardoPalServerConfig.ini.Ab12C"), true, false},
      {state + QStringLiteral("/VardoPalServerConfig.ini.Ab-2Cd"), true, false},
      {state + QStringLiteral("/VardoPalServerConfig.ini"), true, false},
      {cache + QStringLiteral("/VardoPalServerConfig.ini.Ab12Cd"), true, false},
  };
  for (const Entry& entry : entries) {
    ASSERT_TRUE(Write(entry.path, "copy"));
    QFile file(entry.path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(entry.old ? two_hours_ago : QDateTime::currentDateTime(),
                                 QFileDevice::FileModificationTime));
  }
  // A link with such a name is never followed nor removed.
  const QString target = Path(QStringLiteral("target"));
  ASSERT_TRUE(Write(target, "kept"));
  const QString link = state + QStringLiteral("/last-restart.Link00");
  ASSERT_TRUE(QFile::link(target, link));

  ASSERT_EQ(Run().exit_code, 2);
  for (const Entry& entry : entries)
    EXPECT_EQ(QFileInfo::exists(entry.path), !entry.removed) << entry.path.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Read(target), QByteArray("kept"));

  // The same leftover in a folder others may enter stays: it is not our private folder.
  ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), 0755), 0);
  const QString open_copy = cache + QStringLiteral("/PalSavedInfo.zip.r4t5y6");
  ASSERT_TRUE(Write(open_copy, "copy"));
  {
    QFile file(open_copy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(two_hours_ago, QFileDevice::FileModificationTime));
  }
  ASSERT_EQ(Run().exit_code, 2);
  EXPECT_TRUE(QFileInfo::exists(open_copy));
}

}  // namespace
}  // namespace quillet
