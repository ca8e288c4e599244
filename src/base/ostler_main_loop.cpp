/*
 * Run takes the delegate through its hooks in a fixed order. It makes an application object when
 * none exists and wraps the current thread as the UI thread. It then starts the worker threads and
 * the pool and runs the event loop. Afterwards it tears the threads down in reverse order.
 * current() reaches the one live loop through a global pointer.
 */
#include "base/ostler_main_loop.h"

#include "base/logging_application.h"

#include <QDebug>
#include <QThread>

namespace quillet {
namespace {
OstlerMainLoop* g_current_loop = nullptr;
}

std::unique_ptr<QCoreApplication> OstlerMainLoop::Delegate::CreateApplication(int& argc,
                                                                              char** argv) {
  return std::make_unique<LoggingApplication<QCoreApplication>>(argc, argv);
}

OstlerMainLoop::OstlerMainLoop(Delegate* delegate, int& argc, char** argv)
    : delegate_(delegate), argc_(argc), argv_(argv) {
  // A second loop only logs a warning and then replaces the first as current.
  if (g_current_loop) qWarning() << "Check failed: only one OstlerMainLoop at a time.";
  g_current_loop = this;
}

OstlerMainLoop::~OstlerMainLoop() {
  g_current_loop = nullptr;
  // Workers go newest first, then the UI thread's wrapper, and the application object last.
  for (auto it = workers_.rbegin(); it != workers_.rend(); ++it) it->reset();
  ui_thread_.reset();
  owned_application_.reset();
}

OstlerMainLoop* OstlerMainLoop::current() { return g_current_loop; }

int OstlerMainLoop::Run() {
  delegate_->PreStartup();

  // An application object that already exists is used but not owned, and its event loop is not run
  // here.
  if (!QCoreApplication::instance())
    owned_application_ = delegate_->CreateApplication(argc_, argv_);
  QThread::currentThread()->setObjectName(
      QString::fromLatin1(OstlerThreadImpl::ThreadName(OstlerThread::UI)));
  ui_thread_ = std::make_unique<OstlerThreadImpl>(OstlerThread::UI, QThread::currentThread());
  delegate_->PostLoopCreated();

  CreateThreads();
  delegate_->PostThreadsCreated();

  delegate_->PreRun();
  if (owned_application_) QCoreApplication::exec();
  // Nothing reaches the UI thread once its loop has quit.
  ui_thread_->StopAccepting();
  delegate_->PostRun();

  delegate_->PreShutdown();
  ShutdownThreadsAndCleanUp();
  delegate_->PostShutdown();
  return result_code_;
}

void OstlerMainLoop::CreateThreads() {
  // Only ids from FILE up get a worker thread; slots below FILE stay empty.
  for (int id = OstlerThread::FILE; id < OstlerThread::ID_COUNT; ++id) {
    auto& slot = workers_[static_cast<size_t>(id)];
    slot = std::make_unique<OstlerThreadImpl>(id);
    slot->Start();
  }
  OstlerThread::StartPool();
  created_threads_ = true;
}

void OstlerMainLoop::ShutdownThreadsAndCleanUp() {
  // Skipped when no threads were created.
  if (!created_threads_) return;
  // The reverse of creation, so DOWNLOAD stops before IO and IO before FILE, and the pool stops
  // only after all of them.
  for (int id = OstlerThread::ID_COUNT - 1; id >= OstlerThread::FILE; --id)
    workers_[static_cast<size_t>(id)].reset();
  OstlerThread::ShutdownPool();
}

}  // namespace quillet
