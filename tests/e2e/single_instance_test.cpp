// The real window program as processes: one instance per user, a second start waking the first, a
// hung first instance ended, the log appended across runs, and the data file copied beside the
// program. Each test runs a private copy of the program in its own folder, with its own runtime
// folder for the lock and socket (a deep one: the socket is reached through the folder itself).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

#include "support/bounded_wait.h"
#include "support/file_bytes.h"

namespace {

using quillet::test::ReadAll;
using quillet::test::WaitFor;

ino_t InodeOf(const QString& path) {
  struct stat meta {};
  return ::stat(QFile::encodeName(path).constData(), &meta) == 0 ? meta.st_ino : 0;
}

bool Alive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

class ProgramCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir().mkpath(app_dir()));
    ASSERT_TRUE(QDir().mkpath(runtime_dir()));
    ASSERT_TRUE(QFile::setPermissions(runtime_dir(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_BINARY), program()));
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("XDG_RUNTIME_DIR", runtime_dir());
    env_.insert("HOME", root_.filePath("home"));
    env_.insert("XDG_CONFIG_HOME", root_.filePath("home/.config"));
    env_.insert("XDG_CACHE_HOME", root_.filePath("home/.cache"));
    env_.insert("XDG_STATE_HOME", root_.filePath("home/.local/state"));
    env_.insert("TMPDIR", root_.filePath("home/tmp"));
    QDir().mkpath(root_.filePath("home/tmp"));
  }

  void TearDown() override {
    for (QProcess* process : started_) {
      process->kill();
      process->waitForFinished(5000);
      delete process;
    }
  }

  QString app_dir() const { return root_.filePath("app"); }
  // Deeper than a socket address can name (108 bytes), wherever the build folder is.
  QString runtime_dir() const { return root_.filePath("run/" + QString(100, 'r')); }
  QString program() const { return root_.filePath("app/quillet"); }
  QString socket_path() const { return runtime_dir() + "/quillet_class.sock"; }
  QString lock_path() const { return runtime_dir() + "/quillet_class.lock"; }
  QString log_path() const { return app_dir() + "/uitool.log"; }

  QProcess* Start(const QString& program_path, const QStringList& arguments = {},
                  QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
    auto* process = new QProcess;
    process->setProcessEnvironment(env_);
    process->setProcessChannelMode(channels);
    process->start(program_path, arguments);
    EXPECT_TRUE(process->waitForStarted(10000));
    started_.push_back(process);
    return process;
  }

  // The window is up once its wake socket listens.
  bool WaitForWindow() {
    return WaitFor([this] { return QFileInfo(socket_path()).exists(); });
  }

  QTemporaryDir root_;
  QProcessEnvironment env_;
  std::vector<QProcess*> started_;
};

TEST_F(ProgramCopy, SecondStartWakesTheFirstAndExitsWithZero) {
  QProcess* first = Start(program());
  ASSERT_TRUE(WaitForWindow());

  QProcess* second = Start(program());
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);

  EXPECT_TRUE(WaitFor(
      [this] { return ReadAll(log_path()).contains("A second start asked for the window"); }));
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramCopy, ASlowWindowIsNeverEndedByASecondStart) {
  QProcess* first = Start(program());
  ASSERT_TRUE(WaitForWindow());
  // The first window stops answering (stopped, as a debugger or a long freeze would).
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);
  QProcess* second = Start(program(), {}, QProcess::SeparateChannels);
  const bool second_ended = second->waitForFinished(15000);
  const bool first_alive = Alive(first->processId());
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGCONT), 0);
  ASSERT_TRUE(second_ended);
  EXPECT_TRUE(first_alive);
  EXPECT_EQ(second->exitCode(), 0);
  const QByteArray said = second->readAllStandardError();
  EXPECT_TRUE(said.contains("did not answer in time")) << said.toStdString();
  EXPECT_FALSE(said.contains("Ended an earlier instance")) << said.toStdString();
  // Once it runs again, the first still answers a wake request: it was never ended.
  QProcess* third = Start(program());
  ASSERT_TRUE(third->waitForFinished(15000));
  EXPECT_EQ(third->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_TRUE(WaitFor(
      [this] { return ReadAll(log_path()).contains("A second start asked for the window"); }));
}

TEST_F(ProgramCopy, MoreStartsThanAStoppedWindowQueuesAllEndWithoutEndingIt) {
  QProcess* first = Start(program());
  ASSERT_TRUE(WaitForWindow());
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);
  // More starts at once than the window's socket keeps waiting (8): the later ones find its
  // queue full, which still means a window listens.
  std::vector<QProcess*> starts;
  for (int i = 0; i < 12; ++i) starts.push_back(Start(program(), {}, QProcess::SeparateChannels));
  bool all_ended = true;
  for (QProcess* start : starts) all_ended = start->waitForFinished(20000) && all_ended;
  const bool first_alive = Alive(first->processId());
  ASSERT_EQ(::kill(static_cast<pid_t>(first->processId()), SIGCONT), 0);
  EXPECT_TRUE(all_ended);
  EXPECT_TRUE(first_alive);
  for (QProcess* start : starts) {
    EXPECT_EQ(start->exitCode(), 0);
    EXPECT_FALSE(start->readAllStandardError().contains("Ended an earlier instance"));
  }
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramCopy, ASocketLeftByAKilledWindowIsReplacedByTheNextOne) {
  // One killed outright leaves the name behind, with nobody listening on it.
  QProcess* killed = Start(program());
  ASSERT_TRUE(WaitForWindow());
  killed->kill();
  ASSERT_TRUE(killed->waitForFinished(10000));
  ASSERT_TRUE(QFileInfo::exists(socket_path()));

  // The next start puts a socket of its own there; a start after it wakes it rather than ending
  // it.
  const ino_t stale = InodeOf(socket_path());
  QProcess* next = Start(program());
  ASSERT_TRUE(WaitFor([&] {
    const ino_t now = InodeOf(socket_path());
    return now != 0 && now != stale;
  }));
  QProcess* second = Start(program());
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(next->state(), QProcess::Running);
  EXPECT_TRUE(WaitFor(
      [this] { return ReadAll(log_path()).contains("A second start asked for the window"); }));
}

TEST_F(ProgramCopy, FirstInstanceWithoutWindowIsEndedAndTheNewOneStarts) {
  // A stand-in for a hung first instance: a process with the program's name that holds the
  // instance lock and never listens.
  const QString fake_dir = root_.filePath("hung");
  ASSERT_TRUE(QDir().mkpath(fake_dir));
  ASSERT_TRUE(QFile::copy("/bin/sleep", fake_dir + "/quillet"));
  const QString script =
      QStringLiteral("echo $$ > '%1'; exec '%2/quillet' 60").arg(lock_path(), fake_dir);
  QProcess* holder = Start("flock", {lock_path(), "sh", "-c", script});
  qint64 hung_pid = 0;
  ASSERT_TRUE(WaitFor([&] {
    hung_pid = ReadAll(lock_path()).trimmed().toLongLong();
    return hung_pid > 0 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(hung_pid))
                               .canonicalFilePath()
                               .endsWith("/quillet");
  }));

  QProcess* fresh = Start(program());
  ASSERT_TRUE(WaitForWindow());
  EXPECT_FALSE(Alive(hung_pid));
  EXPECT_TRUE(holder->waitForFinished(10000));
  EXPECT_EQ(fresh->state(), QProcess::Running);
  EXPECT_EQ(ReadAll(lock_path()).trimmed().toLongLong(), fresh->processId());
}

TEST_F(ProgramCopy, LogIsAppendedAcrossRunsAndDataFileIsCopiedBesideTheProgram) {
  QFile data(root_.filePath("icudtl.dat"));
  ASSERT_TRUE(data.open(QIODevice::WriteOnly));
  data.write("icu data");
  data.close();

  std::vector<qint64> pids;
  for (int run = 0; run < 2; ++run) {
    QProcess* process = Start(program(), {"--unknown-switch=1"});
    pids.push_back(process->processId());
    ASSERT_TRUE(WaitForWindow());
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(log_path()).size() > 0; }));
    ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
    ASSERT_TRUE(process->waitForFinished(5000));
    QFile::remove(socket_path());
  }
  const QByteArray log = ReadAll(log_path());
  int distinct_runs = 0;
  for (qint64 pid : pids)
    if (log.contains("[" + QByteArray::number(pid) + ":")) ++distinct_runs;
  EXPECT_EQ(distinct_runs, 2);
  EXPECT_EQ(ReadAll(app_dir() + "/icudtl.dat"), "icu data");
}

// What a killed earlier run left (an old "<name>.XXXXXX" copy of the local settings file, which
// holds the passwords) is cleared when the window starts; a fresh copy, which a running program
// may still be writing, and a file of another name stay.
TEST_F(ProgramCopy, OldCopiesOfInterruptedWritesAreClearedAtStart) {
  const QString state = root_.filePath("home/.local/state/quillet");
  ASSERT_TRUE(QDir().mkpath(state));
  ASSERT_TRUE(QFile::setPermissions(state, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString old_copy = state + "/VardoPalServerConfig.ini.Ab12Cd";
  const QString fresh_copy = state + "/VardoPalServerConfig.ini.Zz98Yy";
  const QString other = state + "/notes.txt.Ab12Cd";
  for (const QString& path : {old_copy, fresh_copy, other}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("AdminPassword=\"secret\"");
  }
  for (const QString& path : {old_copy, other}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 60 * 60),
                                 QFileDevice::FileModificationTime));
  }
  Start(program());
  ASSERT_TRUE(WaitForWindow());
  EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(old_copy); }));
  EXPECT_TRUE(QFileInfo::exists(fresh_copy));
  EXPECT_TRUE(QFileInfo::exists(other));
}

}  // namespace
