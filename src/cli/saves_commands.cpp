// quillet-cli's save commands: list the saves the supplier keeps, roll the server back to one of
// them by name, and delete every save on the server. Main thread; the calls run on the blocking
// pool and answer here.
#include "base/ostler_thread.h"
#include "cli/command_table.h"
#include "service/reply_models.h"
#include "service/request_failure.h"
#include "service/service_endpoint.h"
#include "service/text_ids.h"

#include <QJsonArray>

namespace quillet::cli {
namespace {

using SavesHandler = std::function<void(const QList<SavedGameInfo>& saves)>;

// Fetches a fresh list; a failed call finishes the command with the window's text.
void FetchSaves(CommandContext* context, SavesHandler handler) {
  auto request = BuildServiceRequest(ServiceEndpoint::SavedGameList, context->serial());
  const bool started = request->DoJsonRequestAsync<SavedGameResponse>(
      std::make_shared<SavedGameResponse>(),
      BindWeak(context, [context, handler](bool ok, std::shared_ptr<SavedGameResponse> reply) {
        if (!ok)
          return context->Finish(Outcome(kExitFailed, Text(text_ids::kGetServerSavesFailed)));
        handler(reply->saved_game_list);
      }));
  if (!started) context->Finish(Outcome(kExitFailed, Text(text_ids::kGetServerSavesFailed)));
}

void RunList(CommandContext* context) {
  FetchSaves(context, [context](const QList<SavedGameInfo>& saves) {
    CommandOutcome outcome;
    QJsonArray names;
    for (const SavedGameInfo& save : saves) {
      outcome.lines << save.saved_game_name;
      names.append(save.saved_game_name);
    }
    outcome.data.insert(QStringLiteral("saves"), names);
    if (saves.isEmpty()) {
      outcome.message = Text(text_ids::kNoSaveToSelect);
      outcome.message_is_note = true;
    }
    context->Finish(outcome);
  });
}

void RunRollback(CommandContext* context) {
  const QString name = context->arguments().value(0);
  FetchSaves(context, [context, name](const QList<SavedGameInfo>& saves) {
    if (saves.isEmpty())
      return context->Finish(Outcome(kExitFailed, Text(text_ids::kNoSaveToSelect)));
    const SavedGameInfo* chosen = nullptr;
    for (const SavedGameInfo& save : saves) {
      if (save.saved_game_name == name) {
        chosen = &save;
        break;
      }
    }
    if (!chosen)
      return context->Finish(
          Outcome(kExitFailed, QStringLiteral("The server keeps no save named \"%1\".").arg(name)));
    if (!context->Confirm(Text(text_ids::kRollbackWarning)))
      return context->Finish(Outcome(kExitFailed, QStringLiteral("Cancelled; nothing was sent.")));
    auto request = BuildServiceRequest(ServiceEndpoint::SavedGameRollback, context->serial(),
                                       chosen->saved_game_pwd);
    const bool started = request->DoJsonRequestAsync<SavedGameResponse>(
        std::make_shared<SavedGameResponse>(),
        BindWeak(context, [context](bool ok, std::shared_ptr<SavedGameResponse>) {
          context->Finish(ok ? Outcome(kExitOk, Text(text_ids::kOpServerSuccess))
                             : Outcome(kExitFailed, Text(text_ids::kOpServerFailed)));
        }));
    if (!started) context->Finish(Outcome(kExitFailed, Text(text_ids::kOpServerFailed)));
  });
}

void RunDelete(CommandContext* context) {
  if (!context->Confirm(Text(text_ids::kDeleteSaveWarning)))
    return context->Finish(Outcome(kExitFailed, QStringLiteral("Cancelled; nothing was sent.")));
  auto request = BuildServiceRequest(ServiceEndpoint::DeleteOnFile, context->serial());
  const bool started =
      request->DoRequestAsync(BindWeak(context, [context](bool ok, const std::string* body) {
        context->Finish(ok ? Outcome(kExitOk, Text(text_ids::kDeleteSaveSuccess))
                           : Outcome(kExitFailed, Show(RequestFailureMessage(*body))));
      }));
  FinishUnlessStarted(context, started);
}

}  // namespace

QList<CliCommand> SavesCommands() {
  return {
      {"saves", "list", "", 0, false, "list the saves the server keeps, one name a line", &RunList},
      {"saves", "rollback", "NAME", 1, true, "roll the server back to the save NAME", &RunRollback},
      {"saves", "delete", "", 0, true, "delete every save on the server", &RunDelete},
  };
}

}  // namespace quillet::cli
