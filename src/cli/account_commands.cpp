// quillet-cli's account commands: login (check the serial, then read the memory load as the window
// does after a login; --remember keeps the serial in the secret store), logout (forgets it),
// status (the memory load, or a watch of it) and restart. Main thread; the calls run on the
// blocking pool and answer here.
#include "base/command_line.h"
#include "base/ostler_thread.h"
#include "cli/cli_notifier.h"
#include "cli/command_table.h"
#include "cli/switch_values.h"
#include "cli/watch_command.h"
#include "platform/serial_store.h"
#include "service/server_load.h"
#include "service/text_ids.h"

namespace quillet::cli {
namespace {

CommandOutcome LoadOutcome(bool ok, int percent) {
  const int shown = ok ? percent : kMissingMemoryPercent;
  const ServerLoad load = ServerLoadFor(shown);
  CommandOutcome outcome =
      Outcome(IsMemoryPercent(shown) ? kExitOk : kExitFailed, Show(load.message));
  if (IsMemoryPercent(shown)) outcome.data.insert(QStringLiteral("memory_percent"), shown);
  outcome.data.insert(QStringLiteral("load_level"), load.level);
  return outcome;
}

void ReadMemory(CommandContext* context, std::function<void(CommandOutcome)> done) {
  context->session().ReadLoad(BindWeak(context, [done](const ActionOutcome& outcome, int percent) {
    done(LoadOutcome(outcome.ok(), percent));
  }));
}

bool SwitchGiven(const char* name) {
  return CommandLine::ForCurrentProcess().HasSwitch(QLatin1String(name));
}

// A login that passed stays a success whatever the load reading gives.
void FinishLogin(CommandContext* context, QStringList notes) {
  ReadMemory(context, [context, notes](CommandOutcome outcome) {
    outcome.exit_code = kExitOk;
    outcome.lines = notes;
    outcome.data.insert(QStringLiteral("logged_in"), true);
    outcome.data.insert(QStringLiteral("remembered"), !notes.isEmpty());
    context->Finish(outcome);
  });
}

void RunLogin(CommandContext* context) {
  const bool remember = SwitchGiven("remember");
  context->session().LogIn(BindWeak(context, [context, remember](const ActionOutcome& login) {
    if (!login.ok()) return context->FinishAction(login);
    if (!remember) return FinishLogin(context, {});
    SerialStore::Remember(context->serial(), context, [context](const SerialStore::Answer& answer) {
      if (answer.result != SerialStore::Result::kDone) {
        return context->Finish(Outcome(
            kExitFailed, QStringLiteral("The serial is right, but it could not be remembered: %1")
                             .arg(PlainText(answer.error))));
      }
      FinishLogin(context, {QStringLiteral("The serial is remembered on this computer.")});
    });
  }));
}

void RunLogout(CommandContext* context) {
  SerialStore::Forget(context, [context](const SerialStore::Answer& answer) {
    switch (answer.result) {
      case SerialStore::Result::kDone:
        return context->Finish(
            Outcome(kExitOk, QStringLiteral("The remembered serial was removed from this "
                                            "computer.")));
      case SerialStore::Result::kNotFound:
        return context->Finish(
            Outcome(kExitOk, QStringLiteral("No serial is remembered on this computer.")));
      case SerialStore::Result::kUnavailable:
        return context->Finish(Outcome(
            kExitFailed,
            QStringLiteral("The secret store cannot be reached: %1").arg(PlainText(answer.error))));
    }
  });
}

void RunStatus(CommandContext* context) {
  if (SwitchGiven("watch")) return RunWatch(context);
  if (SwitchGiven("interval") || SwitchGiven("restart-above"))
    return context->Finish(
        Outcome(kExitUsage, QStringLiteral("--interval and --restart-above belong to --watch.")));
  if (!context->arguments().isEmpty())
    return context->Finish(Outcome(kExitUsage, StrayArgumentText(context->arguments().first())));
  ReadMemory(context, [context](CommandOutcome outcome) { context->Finish(outcome); });
}

void RunRestart(CommandContext* context) {
  if (!context->Confirm(Text(text_ids::kServerRestartTip)))
    return context->FinishAction(ActionOutcome::Cancelled());
  // The systemd timer of a scheduled restart runs this with --scheduled: nobody watches it.
  if (SwitchGiven("scheduled")) UnattendedNotifier(context, ActionSource::kSchedule);
  context->RunAction([context](ServerSession::Done done) { context->session().Restart(done); });
}

}  // namespace

QList<CliCommand> AccountCommands() {
  QList<CliCommand> commands = {
      {"", "login", "[--remember]", 0, std::nullopt,
       "check the serial and show the server's load; --remember keeps the serial in the "
       "desktop's secret store",
       &RunLogin},
      {"", "logout", "", 0, std::nullopt, "forget the serial remembered on this computer",
       &RunLogout},
      {"", "status", "[--watch]", 0, std::nullopt,
       "show the server's memory load, or watch it until Ctrl+C", &RunStatus},
      {"", "restart", "", 0, ServerActionKind::kRestart, "restart the server", &RunRestart},
  };
  commands[1].needs_serial = false;
  commands[2].max_argument_count = 2;  // the values of --interval and --restart-above
  return commands;
}

}  // namespace quillet::cli
