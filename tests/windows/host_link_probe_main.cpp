// A helper program for the Windows host link tests: the tool's side, as the window has it. Links to
// the host that started it (its parent process, and its own process id for the event) with the
// prefix and key of its --prefix and --key switches, prints one line
// "parent=<id> self=<id> language=<name> watching=<0|1>", then, while it watches, one line
// "updated language=<name>" for the host's first update and ends. It ends after 60 seconds
// without an update.
#include "base/command_line.h"
#include "platform/host_link/host_objects.h"
#include "platform/host_link/share_map_manager.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const quillet::CommandLine line(QCoreApplication::arguments());
  quillet::ShareMapManger::Options options;
  options.mapping_prefix = line.GetSwitchValueASCII("prefix");
  options.record_key = line.GetSwitchValueASCII("key").toLatin1();
  quillet::ShareMapManger link(options);
  std::printf("parent=%lld self=%lld language=%s watching=%d\n",
              static_cast<long long>(quillet::ParentProcessId()),
              static_cast<long long>(QCoreApplication::applicationPid()),
              link.LanguageName().toUtf8().constData(), link.is_watching() ? 1 : 0);
  std::fflush(stdout);
  if (!link.is_watching()) return 0;
  QObject::connect(&link, &quillet::ShareMapManger::RecordUpdated, &app, [&] {
    std::printf("updated language=%s\n", link.LanguageName().toUtf8().constData());
    std::fflush(stdout);
    app.quit();
  });
  QTimer::singleShot(60000, &app, [&] { app.exit(1); });
  return app.exec();
}
