// quillet-cli's account commands: login (check the serial, then read the memory load as the window
// does after a login; --remember keeps the serial in the secret store), logout (forgets it),
// status (the memory load, or a watch of it) and restart. Main thread; the calls run on the
// blocking pool and answer here.
#include "base/command_line.h"
#include "base/ostler_thread.h"
#include "cli/cli_notifier.h"
#include "cli/command_table.h"
#include "cli/game_link_access.h"
#include "cli/switch_values.h"
#include "cli/warned_restart_switches.h"
#include "cli/watch_command.h"
#include "game/game_link.h"
#include "platform/serial_store.h"
#include "service/server_load.h"
#include "service/text_ids.h"

#include <QFile>

#include <memory>

namespace quillet::cli {
namespace {

// A failed reading is replaced by kMissingMemoryPercent before ServerLoadFor picks the message and
// level, so the exit is kExitOk only when the shown value passes IsMemoryPercent; memory_percent
// is added only then, load_level every time.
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
  // Through BindWeak the answer is dropped once the context is destroyed, so done never runs for a
  // command that is gone.
  context->session().ReadLoad(BindWeak(context, [done](const ActionOutcome& outcome, int percent) {
    done(LoadOutcome(outcome.ok(), percent));
  }));
}

// Reads the process's command line, not the command's own argument list.
bool SwitchGiven(const char* name) {
  return CommandLine::ForCurrentProcess().HasSwitch(QLatin1String(name));
}

// A login that passed stays a success whatever the load reading gives.
void FinishLogin(CommandContext* context, QStringList notes) {
  ReadMemory(context, [context, notes](CommandOutcome outcome) {
    outcome.exit_code = kExitOk;
    // The notes replace the load lines, and remembered is true exactly when a note was given,
    // which only the --remember path does.
    outcome.lines = notes;
    outcome.data.insert(QStringLiteral("logged_in"), true);
    outcome.data.insert(QStringLiteral("remembered"), !notes.isEmpty());
    context->Finish(outcome);
  });
}

// The --remember switch is read once before the login, so the answer uses the value from the
// start.
void RunLogin(CommandContext* context) {
  const bool remember = SwitchGiven("remember");
  context->session().LogIn(BindWeak(context, [context, remember](const ActionOutcome& login) {
    // A failed login finishes with its own outcome and no load reading; without --remember the
    // load is read at once, with it only after the serial was stored.
    if (!login.ok()) return context->FinishAction(login);
    if (!remember) return FinishLogin(context, {});
    SerialStore::Remember(context->serial(), context, [context](const SerialStore::Answer& answer) {
      // Any result but kDone fails the command although the serial was accepted, and the load is
      // then not read.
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
    // kNotFound still exits with kExitOk; kUnavailable exits with kExitFailed and shows the
    // store's error as plain text.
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

// With a game link: the game's version, players, fps, uptime and day after the load; a link that
// cannot be read adds one line saying so and changes nothing else.
void AddGameStatus(CommandContext* context, CommandOutcome outcome) {
  QString why;
  // When there is no client, why holds the reason, which finish_unread appends to the load message
  // and puts under game.error.
  const std::optional<GameClient> client = LinkedGameClient(context, &why);
  auto finish_unread = [context](CommandOutcome result, const QString& reason) {
    result.message += QStringLiteral("\nThe game link could not be read: ") + reason;
    result.data.insert(QStringLiteral("game"), QJsonObject{{QStringLiteral("linked"), true},
                                                           {QStringLiteral("error"), reason}});
    context->Finish(result);
  };
  if (!client) return finish_unread(outcome, why);
  const GameClient call = *client;
  // Shared by both callbacks: the call fills it with the metrics reply, the answer reads it.
  auto metrics = std::make_shared<GameReply>();
  RunGameCall(
      context,
      [call, metrics] {
        GameReply info = call.Get(QStringLiteral("info"));
        // Metrics are asked for only after info succeeded; otherwise metrics stays a default
        // GameReply and is never inspected.
        if (info.ok()) *metrics = call.Get(QStringLiteral("metrics"));
        return info;
      },
      [context, call, metrics, outcome, finish_unread](const GameReply& info) {
        // The first failed call decides the unread reason; with both ok the status lines go below
        // the load message and the game object into data.
        const GameReply& failed = info.ok() ? *metrics : info;
        if (!failed.ok()) return finish_unread(outcome, GameVerdictText(failed, call.address()));
        CommandOutcome result = outcome;
        const GameInfo game_info = ParseGameInfo(info.json);
        const GameMetrics game_metrics = ParseGameMetrics(metrics->json);
        result.message +=
            QLatin1Char('\n') + GameStatusLines(game_info, game_metrics).join(QLatin1Char('\n'));
        result.data.insert(QStringLiteral("game"), GameStatusJson(game_info, game_metrics));
        context->Finish(result);
      });
}

void RunStatus(CommandContext* context) {
  // --watch hands the whole command to RunWatch; its --interval and --restart-above are refused
  // without it.
  if (SwitchGiven("watch")) return RunWatch(context);
  if (SwitchGiven("interval") || SwitchGiven("restart-above"))
    return context->Finish(
        Outcome(kExitUsage, QStringLiteral("--interval and --restart-above belong to --watch.")));
  // Plain status takes no arguments; the first one is reported as stray.
  if (!context->arguments().isEmpty())
    return context->Finish(Outcome(kExitUsage, StrayArgumentText(context->arguments().first())));
  ReadMemory(context, [context](CommandOutcome outcome) {
    // Without the game link file the load outcome is final; with it the game status is added, and
    // a failure there still keeps the load's exit code.
    if (!QFile::exists(GameLinkPath())) return context->Finish(outcome);
    AddGameStatus(context, std::move(outcome));
  });
}

void RunWarnedRestart(CommandContext* context, const WarnedRestartPlan& plan) {
  QString why;
  std::optional<GameClient> client = WarnedRestartClient(context, &why);
  WarnedRestart* restart = MakeWarnedRestart(context, std::move(client), why, plan, context,
                                             [](const QString& line) { PrintNote(line); });
  // The warned restart runs as the command's action; its outcome finishes the command.
  context->RunAction([context, restart](ServerSession::Done) {
    restart->Start([context](const ActionOutcome& outcome) { context->FinishAction(outcome); });
  });
}

void RunRestart(CommandContext* context) {
  WarnedRestartPlan plan;
  QString why;
  // With warned-restart switches their values are read and validated first, any error ending as
  // kExitUsage; a plain restart refuses every argument.
  if (WarnedRestartAsked()) {
    const SwitchValues values = ReadSwitchValues(WarnedRestartValueSwitches());
    if (!values.error.isEmpty()) return context->Finish(Outcome(kExitUsage, values.error));
    const QString stray = StrayArgument(context->arguments(), values);
    if (!stray.isEmpty()) return context->Finish(Outcome(kExitUsage, StrayArgumentText(stray)));
    if (!ReadWarnedRestartPlan(values, &plan, &why))
      return context->Finish(Outcome(kExitUsage, why));
  }
  if (!WarnedRestartAsked() && !context->arguments().isEmpty())
    return context->Finish(Outcome(kExitUsage, StrayArgumentText(context->arguments().first())));
  // Declining the confirmation finishes as a cancelled action before anything is started.
  if (!context->Confirm(Text(text_ids::kServerRestartTip)))
    return context->FinishAction(ActionOutcome::Cancelled());
  // The systemd timer of a scheduled restart runs this with --scheduled: nobody watches it.
  if (SwitchGiven("scheduled")) UnattendedNotifier(context, ActionSource::kSchedule);
  if (WarnedRestartAsked()) return RunWarnedRestart(context, plan);
  // A plain restart runs the session's Restart as the command's action.
  context->RunAction([context](ServerSession::Done done) { context->session().Restart(done); });
}

}  // namespace

// The settings below index the list in order: 1 is logout, 2 status, 3 restart, so reordering the
// entries moves them to the wrong command.
QList<CliCommand> AccountCommands() {
  QList<CliCommand> commands = {
      {"", "login", "[--remember]", 0, std::nullopt,
       "check the serial and show the server's load; --remember keeps the serial in the "
       "desktop's secret store",
       &RunLogin},
      {"", "logout", "", 0, std::nullopt, "forget the serial remembered on this computer",
       &RunLogout},
      {"", "status", "[--watch [--interval S] [--restart-above P --yes [--countdown T]]]", 0,
       std::nullopt,
       "show the server's memory load, or watch it until Ctrl+C; --restart-above takes "
       "restart's --countdown, --message, --when-empty and --max-wait",
       &RunStatus},
      {"", "restart", "[--countdown 10m [--message TEXT]] [--when-empty [--max-wait 1h]]", 0,
       ServerActionKind::kRestart,
       "restart the server; with the game link: warn the players, wait until nobody is online, "
       "save the world first",
       &RunRestart},
  };
  // logout only clears the local secret store, so it needs no serial.
  commands[1].needs_serial = false;
  // The values of --interval and --restart-above, and of the watch's --countdown, --message and
  // --max-wait.
  commands[2].max_argument_count = 5;
  commands[3].max_argument_count = 3;  // the values of --countdown, --message and --max-wait
  return commands;
}

}  // namespace quillet::cli
