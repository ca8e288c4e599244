#include "gui/process_starter.h"

#include "base/app_config.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/logging_application.h"
#include "gui/main_window.h"
#include "net/http_lib.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QScreen>

namespace quillet {

ProcessStarter::ProcessStarter(SingleInstance* instance) : instance_(instance) {}

ProcessStarter::~ProcessStarter() = default;

void ProcessStarter::PreStartup() {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  const std::string proxy =
      command_line.GetSwitchValueASCII(QLatin1String(switches::kEnableHttpProxy)).toStdString();
  if (!proxy.empty()) libcurlEnableProxy(proxy);
  const QString module_directory = ModuleDirectory();
  InitLogging(QDir(module_directory).filePath(QStringLiteral("uitool.log")), StateDirectory());
  AppConfig::Load(command_line);
}

std::unique_ptr<QCoreApplication> ProcessStarter::CreateApplication(int& argc, char** argv) {
  auto application = std::make_unique<LoggingApplication<QApplication>>(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quillet"));
  QApplication::setQuitOnLastWindowClosed(true);
  return application;
}

void ProcessStarter::PreRun() {
  auto* window = new MainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  main_window_ = window;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  window->show();
  if (instance_) {
    instance_->Listen([this] {
      qInfo() << "A second start asked for the window; bringing it to the front";
      if (main_window_) BringToFront(main_window_);
    });
  }
}

void ProcessStarter::PreShutdown() { delete main_window_.data(); }

void ProcessStarter::PostShutdown() { ShutdownLogging(); }

void BringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace quillet
