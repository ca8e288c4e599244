// The cache folder clean-up on the real FILE thread with an injected clock.
#include "skin/cache_cleanup.h"
#include "base/ostler_thread.h"
#include "base/task_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// Tests ResourceLoader's cache clean-up. InitWithPath creates a missing folder and posts nothing.
// For an existing folder it posts a task to the FILE thread that deletes and logs old files. The
// suite shares one QCoreApplication and FILE thread. Each test backdates files against the fixed
// kNow, waits for the FILE thread to run, then checks which files remain.
const QDateTime kNow(QDate(2024, 6, 30), QTime(12, 0), Qt::UTC);

// The FILE thread appends log lines while the test thread reads them, so both take this lock.
QMutex g_records_lock;
QStringList g_records;

void CaptureRecord(QtMsgType, const QMessageLogContext&, const QString& text) {
  QMutexLocker locker(&g_records_lock);
  g_records.append(text);
}

// Counts posts and forwards them to the real threads.
class RecordingTaskHelper : public TaskHelper {
 public:
  // Records the identifier and calling function of the last post, then forwards to the base so the
  // task still runs. -1 means nothing was posted.
  bool PostTask(int identifier, const Location& from, Task task) override {
    identifier_ = identifier;
    function_ = from.function;
    return TaskHelper::PostTask(identifier, from, std::move(task));
  }
  int identifier_ = -1;
  std::string function_;
};

class ResourceLoaderTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv, so they are static and outlive it.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "resource_loader_test";
    static char* argv[] = {arg0, nullptr};
    application_ = new QCoreApplication(argc, argv);
    file_thread_ = new OstlerThreadImpl(OstlerThread::FILE);
    file_thread_->Start();
  }
  static void TearDownTestSuite() {
    delete file_thread_;
    delete application_;
  }
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // SetUp does not create this folder. MakeFile's mkpath creates it, and the first test finds it
    // missing.
    cache_ = folder_.filePath("VeraVev");
    QMutexLocker locker(&g_records_lock);
    g_records.clear();
  }

  void MakeFile(const QString& relative, qint64 age_seconds) {
    const QString path = QDir(cache_).filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("cached");
    ASSERT_TRUE(file.flush());
    // The time is set after the write and flush so that writing does not move it. A negative age
    // dates the file after kNow.
    ASSERT_TRUE(file.setFileTime(kNow.addSecs(-age_seconds), QFileDevice::FileModificationTime));
  }
  // Everything posted to FILE before this has run once it returns.
  static void WaitForFileThread() {
    QSemaphore done;
    ASSERT_TRUE(
        OstlerThread::PostTask(OstlerThread::FILE, QUILLET_FROM_HERE, [&done] { done.release(); }));
    // The timeout is in milliseconds, one minute in all.
    ASSERT_TRUE(done.tryAcquire(1, 60000));
  }

  static QCoreApplication* application_;
  static OstlerThreadImpl* file_thread_;
  QTemporaryDir folder_;
  QString cache_;
};

QCoreApplication* ResourceLoaderTest::application_ = nullptr;
OstlerThreadImpl* ResourceLoaderTest::file_thread_ = nullptr;

constexpr qint64 kDay = 24 * 60 * 60;

TEST_F(ResourceLoaderTest, MissingFolderIsCreatedAndNothingPosted) {
  RecordingTaskHelper helper;
  ResourceLoader loader([] { return kNow; });
  loader.set_task_helper(&helper);
  const QString nested = QDir(cache_).filePath("a/b");
  EXPECT_TRUE(loader.InitWithPath(nested));
  EXPECT_TRUE(QFileInfo(nested).isDir());
  EXPECT_EQ(loader.path(), nested);
  EXPECT_EQ(helper.identifier_, -1);
}

TEST_F(ResourceLoaderTest, FilesOlderThanThirtyWholeDaysAreDeletedOnTheFileThread) {
  // Files are kept up to 31 days less one second and deleted from exactly 31 days. For example, 30
  // days 23 hours survives. Files dated after kNow are kept.
  const struct {
    const char* name;
    qint64 age_seconds;
    bool kept;
  } cases[] = {
      {"29_days.bin", 29 * kDay, true},
      {"30_days.bin", 30 * kDay, true},
      {"30_days_23_hours.bin", 30 * kDay + 23 * 3600, true},
      {"31_days_less_a_second.bin", 31 * kDay - 1, true},
      {"31_days.bin", 31 * kDay, false},
      {"deep/inside/40_days.bin", 40 * kDay, false},
      {"from_the_future.bin", -5 * kDay, true},
  };
  for (const auto& c : cases) MakeFile(c.name, c.age_seconds);

  qInstallMessageHandler(CaptureRecord);
  RecordingTaskHelper helper;
  ResourceLoader loader([] { return kNow; });
  loader.set_task_helper(&helper);
  ASSERT_TRUE(loader.InitWithPath(cache_));
  WaitForFileThread();
  qInstallMessageHandler(nullptr);

  EXPECT_EQ(helper.identifier_, OstlerThread::FILE);
  EXPECT_EQ(helper.function_, "ResourceLoader::InitWithPath");
  for (const auto& c : cases)
    EXPECT_EQ(QFileInfo::exists(QDir(cache_).filePath(c.name)), c.kept) << c.name;
  EXPECT_TRUE(QFileInfo(QDir(cache_).filePath("deep/inside")).isDir());  // folders stay

  // Paths are logged with native separators. Exactly two files are logged: the 31-day one and the
  // 40-day one.
  const QString expected = "ResourceLoader: file " +
                           QDir::toNativeSeparators(QDir(cache_).filePath("31_days.bin")) +
                           " over 30 days, will delete.";
  QMutexLocker locker(&g_records_lock);
  EXPECT_TRUE(g_records.contains(expected)) << g_records.join('\n').toStdString();
  EXPECT_EQ(g_records.filter("over 30 days").size(), 2);
}

// With no helper set, the loader posts straight to the FILE thread, and the clean-up still runs.
TEST_F(ResourceLoaderTest, PostsDirectlyWithoutAHelper) {
  MakeFile("old.bin", 60 * kDay);
  MakeFile("new.bin", 1 * kDay);
  ResourceLoader loader([] { return kNow; });
  ASSERT_TRUE(loader.InitWithPath(cache_));
  WaitForFileThread();
  EXPECT_FALSE(QFileInfo::exists(QDir(cache_).filePath("old.bin")));
  EXPECT_TRUE(QFileInfo::exists(QDir(cache_).filePath("new.bin")));
}

TEST_F(ResourceLoaderTest, ProductionFolderIsVeraVevInLocalLow) {
  EXPECT_TRUE(ResourceLoader::DefaultCacheFolder().endsWith("/LocalLow/VeraVev"))
      << ResourceLoader::DefaultCacheFolder().toStdString();
}

}  // namespace
}  // namespace quillet
