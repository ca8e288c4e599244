/*
 * Keeps the cache folder small by deleting old files. InitWithPath creates a missing folder, or
 * else posts a FILE-thread task that calls CleanUpFolder with the time from the loader's clock.
 * The static CleanUpFolder takes the time as a parameter, so tests can call it directly with any
 * time.
 */
#include "skin/cache_cleanup.h"

#include "base/at_exit_manager.h"
#include "base/ostler_thread.h"
#include "base/task_helper.h"
#include "platform/paths.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace quillet {
namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
constexpr qint64 kMaxAgeDays = 30;

QDateTime CurrentTime() { return QDateTime::currentDateTimeUtc(); }

}  // namespace

ResourceLoader* ResourceLoader::GetInstance() {
  // The local static is initialised once, even when several threads call at the same moment.
  static ResourceLoader* instance = [] {
    auto* loader = new ResourceLoader;
    // Without a manager (some tests) the loader simply lives until the process ends.
    AtExitManager::RegisterCallback([loader] { delete loader; });
    return loader;
  }();
  return instance;
}

QString ResourceLoader::DefaultCacheFolder() {
  return LocalLowDirectory() + QStringLiteral("/VeraVev");
}

ResourceLoader::ResourceLoader(Clock clock) { set_clock(std::move(clock)); }

// An empty clock falls back to the current UTC time, so clock_ can always be called.
void ResourceLoader::set_clock(Clock clock) { clock_ = clock ? std::move(clock) : CurrentTime; }

bool ResourceLoader::InitWithPath(const QString& folder) {
  path_ = folder;
  // A folder that has just been created holds nothing to clean, so no task is posted.
  if (!QFileInfo(folder).isDir()) {
    if (!QDir().mkpath(folder)) {
      qWarning().noquote() << "ResourceLoader: cannot create" << folder;
      return false;
    }
    return true;
  }
  // The clock is copied into the task and called only when the task runs. A later set_clock does
  // not affect a task that was already posted.
  Task clean_up = [folder, clock = clock_] { CleanUpFolder(folder, clock()); };
  const Location from{"ResourceLoader::InitWithPath", __FILE__, __LINE__};
  if (task_helper_) return task_helper_->PostTask(OstlerThread::FILE, from, std::move(clean_up));
  return OstlerThread::PostTask(OstlerThread::FILE, from, std::move(clean_up));
}

int ResourceLoader::CleanUpFolder(const QString& folder, const QDateTime& now) {
  int deleted = 0;
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QFileInfo file(files.next());
    // Whole days, rounded toward zero; a file from the future has a negative age and stays.
    const qint64 age_days = file.lastModified().secsTo(now) / kSecondsPerDay;
    if (age_days <= kMaxAgeDays) continue;
    const QString full_path = QDir::toNativeSeparators(file.absoluteFilePath());
    qInfo().noquote() << "ResourceLoader: file " + full_path + " over 30 days, will delete.";
    // The message is logged before the removal is tried; a failed removal is not counted.
    if (QFile::remove(file.absoluteFilePath())) ++deleted;
  }
  return deleted;
}

}  // namespace quillet
