// The window program follows the host's language on Windows: the real host-simulator.exe starts the
// real quillet.exe as its child under Wine (offscreen), publishes a record in the file mapping
// named after its own process id, then a new one, and signals the event named after the window's.
// What the window did is read from its log, beside the program: the host's record as the link read
// it and the language the window switched to (as the Linux window test reads window->language()).
#include "support/bounded_wait.h"
#include "support/process_line.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

constexpr int kWaitMs = 60000;  // a window program under Wine may take a while to start

class WindowFollowsTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A copy of the program of this test's own, so that its log (beside it) is this test's alone.
    program_ = dir_.filePath(QStringLiteral("quillet.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_WINDOW_PROGRAM), program_));
  }

  void TearDown() override {
    if (simulator_.state() != QProcess::NotRunning) {
      simulator_.kill();
      simulator_.waitForFinished(kWaitMs);
    }
  }

  QByteArray Log() const {
    QFile file(dir_.filePath(QStringLiteral("uitool.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Waits until the window's log holds `line`.
  bool LogShows(const QByteArray& line) const {
    return test::WaitFor([&] { return Log().contains(line); }, kWaitMs, 100);
  }

  QString ReadPublished() {
    const auto line = test::ReadLineBefore(simulator_, QDeadlineTimer(kWaitMs));
    return line ? QString::fromLatin1(*line).trimmed() : QString();
  }

  QTemporaryDir dir_;
  QString program_;
  QProcess simulator_;
};

TEST_F(WindowFollowsTheHost, TheWindowTakesTheHostsLanguageAtTheStartAndOnEachUpdate) {
  // Prefix and key are the configured ones, which the window reads too.
  simulator_.start(QStringLiteral(QUILLET_HOST_SIMULATOR),
                   {"--language=en-us", "--token=tok-window", "--max-seconds=300", "--launch",
                    QDir::toNativeSeparators(program_)});
  ASSERT_TRUE(simulator_.waitForStarted(kWaitMs));
  const QString first = ReadPublished();
  ASSERT_TRUE(first.startsWith("published host-pid=" + QString::number(simulator_.processId())))
      << first.toStdString() << simulator_.readAllStandardError().toStdString();
  const QString window_pid = first.section(QStringLiteral("target-pid="), 1);

  ASSERT_TRUE(LogShows("Window language en (asked for en)")) << Log().toStdString();
  EXPECT_TRUE(Log().contains("lan= en-us"));
  EXPECT_TRUE(Log().contains("WatchDataUpdate share_update_notify_" + window_pid.toLatin1()));
  ASSERT_TRUE(LogShows("WatchDataUpdate ok")) << Log().toStdString();

  // The host's "zh-cn" is the language name "zh_cn", which has no table (the skin has "zh-cn"):
  // the window asks for it and shows English.
  simulator_.write("--language=zh-cn --token=tok-window\n");
  EXPECT_TRUE(ReadPublished().startsWith("published "));
  ASSERT_TRUE(LogShows("Window language en (asked for zh_cn)")) << Log().toStdString();
  EXPECT_TRUE(Log().contains("lan= zh-cn"));

  // "fr-fr" is the language name "fr", which has no table either.
  simulator_.write("--language=fr-fr\n");
  EXPECT_TRUE(ReadPublished().startsWith("published "));
  ASSERT_TRUE(LogShows("Window language en (asked for fr)")) << Log().toStdString();

  simulator_.write("--quit\n");
  ASSERT_TRUE(simulator_.waitForFinished(kWaitMs));
  EXPECT_EQ(simulator_.exitCode(), 0);
  const QByteArray log = Log();
  EXPECT_FALSE(log.contains("ReadShareData failed")) << log.toStdString();
  EXPECT_FALSE(log.contains("tok-window")) << log.toStdString();
}

}  // namespace
}  // namespace quillet
