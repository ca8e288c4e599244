// Entry of the window program: one instance per user, then the task loop with the start-up
// delegate.
#include "base/command_line.h"
#include "base/ostler_main_loop.h"
#include "gui/process_starter.h"
#include "platform/paths.h"
#include "platform/single_instance.h"

#include <QStringList>

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  quillet::CommandLine::Init(arguments);

  quillet::SingleInstance instance(QStringLiteral("quillet_class"), quillet::RuntimeDirectory());
  if (instance.Acquire() == quillet::SingleInstance::Outcome::kWokeOther) return 0;

  quillet::EnsureIcuDataFile(quillet::ModuleDirectory());

  quillet::ProcessStarter starter(&instance);
  quillet::OstlerMainLoop loop(&starter, argc, argv);
  loop.Run();
  return 0;
}
