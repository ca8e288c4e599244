// Entry of the window program: one instance per user, then the task loop with the start-up
// delegate.
#include "base/command_line.h"
#include "base/ostler_main_loop.h"
#include "base/program_help.h"
#include "gui/process_starter.h"
#include "gui/toolkit/file_dialogs.h"
#include "gui/toolkit/start_profile.h"
#include "gui/window_usage.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/window_wake.h"

#include <QStringList>

#include <cstdio>

// The version and help switches are answered before the single-instance check, so they work while
// another window is open.
int main(int argc, char** argv) {
  quillet::StartMark("main");
  QStringList arguments;
  // Arguments are decoded with the local 8-bit encoding. CommandLine::Init must run before
  // ForCurrentProcess is read.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  quillet::CommandLine::Init(arguments);
  // Answered before anything else: no display, no second-start check, no log.
  const quillet::CommandLine& command_line = quillet::CommandLine::ForCurrentProcess();
  if (command_line.HasSwitch(QLatin1String(quillet::kVersionSwitch))) {
    quillet::PrintToStartingConsole();
    std::fputs(quillet::VersionText(QStringLiteral("quillet")).toUtf8().constData(), stdout);
    return 0;
  }
  if (command_line.HasSwitch(QLatin1String(quillet::kHelpSwitch))) {
    quillet::PrintToStartingConsole();
    std::fputs(quillet::WindowUsageText().toUtf8().constData(), stdout);
    return 0;
  }

  quillet::SingleInstance instance(QString::fromLatin1(quillet::kWindowClassName),
                                   quillet::RuntimeDirectory());
  // Only kWokeOther ends this start; any other outcome carries on.
  if (instance.Acquire() == quillet::SingleInstance::Outcome::kWokeOther) return 0;
  quillet::StartMark("single instance");

  quillet::EnsureIcuDataFile(quillet::ModuleDirectory());
  quillet::PreferDesktopFileChooser();

  // The starter keeps a pointer to instance, which lives on main's stack until Run returns.
  quillet::ProcessStarter starter(&instance);
  // The loop takes the raw argc and argv too.
  quillet::OstlerMainLoop loop(&starter, argc, argv);
  loop.Run();
  return 0;
}
