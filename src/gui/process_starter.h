// The program's start-up delegate: prepares logging, configuration and the proxy before the loop,
// shows the main window when the loop is about to run, and takes it down again. UI thread.
#pragma once

#include "base/at_exit_manager.h"
#include "base/ostler_main_loop.h"
#include "gui/toolkit/open_url.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quillet {

class SingleInstance;

class ProcessStarter : public OstlerMainLoop::Delegate {
 public:
  // `instance` answers wake requests once the window is shown; it may be null (tests).
  explicit ProcessStarter(SingleInstance* instance);
  ~ProcessStarter() override;

  void PreStartup() override;
  void PreRun() override;
  void PreShutdown() override;
  void PostShutdown() override;
  std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv) override;

  QWidget* main_window() const { return main_window_; }

 private:
  AtExitManager at_exit_manager_;
  SingleInstance* instance_;
  DesktopUrlOpener url_opener_;
  QPointer<QWidget> main_window_;
};

}  // namespace quillet
