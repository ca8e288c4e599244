// The cache clean-up, under the program's name for it, ResourceLoader. It keeps the user's cache
// folder from growing: InitWithPath (UI thread, once per start) creates the
// folder when it is missing, otherwise posts a clean-up to the FILE thread that deletes files last
// written 31 or more whole days ago. The clock is injectable so that tests set the time.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace quillet {

class TaskHelperInterface;

class ResourceLoader {
 public:
  using Clock = std::function<QDateTime()>;

  // Process-wide; created on first use and deleted by the at-exit manager when there is one.
  static ResourceLoader* GetInstance();
  // The production cache folder: "VeraVev" in the user's LocalLow folder.
  static QString DefaultCacheFolder();

  // `clock` defaults to the current time.
  explicit ResourceLoader(Clock clock = {});

  // Posts through `helper` instead of OstlerThread directly; the helper must outlive the loader.
  void set_task_helper(TaskHelperInterface* helper) { task_helper_ = helper; }
  void set_clock(Clock clock);

  // Stores `folder`; creates it (with missing parents) when it does not exist, otherwise posts
  // the clean-up to the FILE thread. Returns false only when the clean-up could not be posted or
  // the folder could not be created.
  bool InitWithPath(const QString& folder);
  const QString& path() const { return path_; }

  // Deletes every file under `folder` (sub-folders included; folders themselves stay) whose last
  // write is more than 30 whole days before `now`. Files that cannot be deleted stay. Returns the
  // number deleted. Runs on the FILE thread in the program; any thread in tests.
  static int CleanUpFolder(const QString& folder, const QDateTime& now);

 private:
  QString path_;
  Clock clock_;
  TaskHelperInterface* task_helper_ = nullptr;
};

}  // namespace quillet
