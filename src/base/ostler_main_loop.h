// The process's life cycle on its first thread (which becomes the UI thread): the start-up
// delegate's hooks in their fixed order around the UI event loop, the worker threads FILE, IO and
// DOWNLOAD, and their shutdown in the order DOWNLOAD, IO, FILE, then the blocking pool.
#pragma once

#include "base/ostler_thread.h"

#include <QCoreApplication>

#include <array>
#include <memory>

namespace quillet {

class OstlerMainLoop {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void PreStartup() {}
    virtual void PostLoopCreated() {}
    virtual void PostThreadsCreated() {}
    virtual void PreRun() {}
    virtual void PostRun() {}
    virtual void PreShutdown() {}
    virtual void PostShutdown() {}
    // The UI loop's application object, made when the thread has none yet. The GUI makes a
    // QApplication; the default is a QCoreApplication that logs escaping exceptions.
    virtual std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv);
  };

  OstlerMainLoop(Delegate* delegate, int& argc, char** argv);
  ~OstlerMainLoop();
  OstlerMainLoop(const OstlerMainLoop&) = delete;
  OstlerMainLoop& operator=(const OstlerMainLoop&) = delete;

  // The whole life cycle; returns 0.
  int Run();
  static OstlerMainLoop* current();

 private:
  void CreateThreads();
  void ShutdownThreadsAndCleanUp();

  int result_code_ = 0;
  bool created_threads_ = false;
  std::unique_ptr<QCoreApplication> owned_application_;
  std::unique_ptr<OstlerThreadImpl> ui_thread_;
  std::array<std::unique_ptr<OstlerThreadImpl>, OstlerThread::ID_COUNT> workers_;
  Delegate* delegate_;
  int& argc_;
  char** argv_;
};

}  // namespace quillet
