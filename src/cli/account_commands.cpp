// quillet-cli's account commands: login (check the serial, then read the memory load as the window
// does after a login), status (the memory load) and restart. Main thread; the calls run on the
// blocking pool and answer here.
#include "base/ostler_thread.h"
#include "cli/command_table.h"
#include "service/reply_models.h"
#include "service/server_load.h"
#include "service/service_endpoint.h"
#include "service/text_ids.h"

namespace quillet::cli {
namespace {

CommandOutcome LoadOutcome(bool ok, int percent) {
  const int shown = ok ? percent : kMissingMemoryPercent;
  const ServerLoad load = ServerLoadFor(shown);
  CommandOutcome outcome = Outcome(shown > 100 ? kExitFailed : kExitOk, Show(load.message));
  if (shown <= 100) outcome.data.insert(QStringLiteral("memory_percent"), shown);
  outcome.data.insert(QStringLiteral("load_level"), load.level);
  return outcome;
}

void ReadMemory(CommandContext* context, std::function<void(CommandOutcome)> done) {
  auto request = ServiceRequest(context, ServiceEndpoint::ServerMemory);
  const bool started = request->DoJsonRequestAsync<MemoryResponse>(
      std::make_shared<MemoryResponse>(),
      BindWeak(context, [done](bool ok, std::shared_ptr<MemoryResponse> reply) {
        done(LoadOutcome(ok, reply->memory_percent));
      }));
  if (!started) done(LoadOutcome(false, 0));
}

void RunLogin(CommandContext* context) {
  auto request = ServiceRequest(context, ServiceEndpoint::TokenVerify);
  const bool started = request->DoRequestAsync(
      BindWeak(context, [context, request](bool ok, const std::string* body) {
        if (!ok) return context->Finish(Outcome(kExitFailed, FailureText(*request, *body)));
        // A login that passed stays a success whatever the load reading gives.
        ReadMemory(context, [context](CommandOutcome outcome) {
          outcome.exit_code = kExitOk;
          outcome.data.insert(QStringLiteral("logged_in"), true);
          context->Finish(outcome);
        });
      }));
  FinishUnlessStarted(context, started);
}

void RunStatus(CommandContext* context) {
  ReadMemory(context, [context](CommandOutcome outcome) { context->Finish(outcome); });
}

void RunRestart(CommandContext* context) {
  if (!context->Confirm(Text(text_ids::kServerRestartTip)))
    return context->Finish(Outcome(kExitFailed, QStringLiteral("Cancelled; nothing was sent.")));
  auto request = ServiceRequest(context, ServiceEndpoint::ServerReboot);
  const bool started = request->DoRequestAsync(
      BindWeak(context, [context, request](bool ok, const std::string* body) {
        context->Finish(ok ? Outcome(kExitOk, Text(text_ids::kConnServerOk))
                           : Outcome(kExitFailed, FailureText(*request, *body)));
      }));
  FinishUnlessStarted(context, started);
}

}  // namespace

QList<CliCommand> AccountCommands() {
  return {
      {"", "login", "", 0, false, "check the serial and show the server's load", &RunLogin},
      {"", "status", "", 0, false, "show the server's memory load", &RunStatus},
      {"", "restart", "", 0, true, "restart the server", &RunRestart},
  };
}

}  // namespace quillet::cli
