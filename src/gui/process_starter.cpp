/*
 * Implements the main-loop delegate's phases for the desktop window. PreStartup sets up logging in
 * the module directory, loads configuration from the command line, installs the embedded skin and
 * loads a start-up language table. CreateApplication builds the logging QApplication and applies
 * its name, desktop identity and interface font. PreRun prepares the resource cache, installs the
 * URL opener, then builds, centres and shows the main window and starts answering wake requests.
 * PreShutdown and PostShutdown undo this. main_window_ is a QPointer shared by PreRun, the wake
 * callback and PreShutdown, so it reads null once the window is gone.
 */
#include "gui/process_starter.h"

#include "base/app_config.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/logging_application.h"
#include "gui/main_window.h"
#include "gui/toolkit/interface_font.h"
#include "gui/toolkit/product_icon.h"
#include "gui/toolkit/start_profile.h"
#include "gui/toolkit/window_activation.h"
#include "platform/open_url.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "skin/cache_cleanup.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QScreen>

namespace quillet {

ProcessStarter::ProcessStarter(SingleInstance* instance) : instance_(instance) {}

ProcessStarter::~ProcessStarter() = default;

void ProcessStarter::PreStartup() {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  const QString module_directory = ModuleDirectory();
  // The log file sits beside the executable; the state directory is passed as the second place
  // logging uses.
  InitLogging(QDir(module_directory).filePath(QLatin1String(kWindowLogFileName)), StateDirectory());
  AppConfig::Load(command_line);
  // An unreadable skin is only logged; start-up goes on and the window is still built.
  if (!SetSkinArchive(EmbeddedSkinArchive()))
    qCritical() << "The built-in skin archive is unreadable";
  // The start-up language; the window switches to its own once it is built.
  CurrentLanguage().SetName(QStringLiteral("zh_cn"));
  CurrentLanguage().Load(QStringLiteral("language/zh_cn.xml"));
  StartMark("logging, configuration, skin, language");
}

std::unique_ptr<QCoreApplication> ProcessStarter::CreateApplication(int& argc, char** argv) {
  // The caller takes ownership of the application object.
  auto application = std::make_unique<LoggingApplication<QApplication>>(argc, argv);
  // The application name is the window's X11 class ("quillet"), the desktop entry's
  // StartupWMClass.
  QApplication::setApplicationName(QStringLiteral("quillet"));
  ApplyDesktopIdentity();
  UseInterfaceFont();
  // The loop ends as soon as the last top-level window closes.
  QApplication::setQuitOnLastWindowClosed(true);
  StartMark("QApplication");
  return application;
}

void ProcessStarter::PreRun() {
  StartMark("worker threads");
  ResourceLoader::GetInstance()->InitWithPath(ResourceLoader::DefaultCacheFolder());
  SetUrlOpener(&url_opener_);
  StartMark("  cache folder");
  // The window has no parent; the starter owns it through main_window_ and deletes it in
  // PreShutdown.
  auto* window = new MainWindow;
  StartMark("main window object");
  main_window_ = window;
  // Connected before Create, so a paint during creation still sets the icon.
  QObject::connect(window, &OstWindowBase::firstPainted, qApp, &ApplyProductIcon);
  if (!window->Create()) {
    qCritical() << "The main window could not be built; ending";
    // Queued because the loop is not yet running; the quit takes effect once it starts, and the
    // unbuilt window is still deleted in PreShutdown.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return;
  }
  // primaryScreen is null when no screen is attached; the window then keeps its default place.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // For example, an available area centred at (960, 540) and an 800×600 window move its top-left
    // corner to (560, 240).
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
  window->show();
  StartMark("show()");
  if (instance_) {
    instance_->Listen([this] {
      qInfo() << "A second start asked for the window; bringing it to the front";
      // The QPointer reads null once PreShutdown has deleted the window, so a late wake request
      // does nothing.
      if (main_window_) BringToFront(main_window_);
    });
  }
}

void ProcessStarter::PreShutdown() {
  // The global opener points at a member of this object, so it is dropped before the window and
  // the starter go away.
  SetUrlOpener(nullptr);
  // Deleting through data() is harmless when the pointer is already null.
  delete main_window_.data();
}

void ProcessStarter::PostShutdown() { ShutdownLogging(); }

}  // namespace quillet
