// quillet-cli's save commands: list the saves the supplier keeps (numbered, with the time each
// name carries and the newest marked), roll the server back to one of them by name or by number,
// and delete every save on the server. Main thread; the calls run on the blocking pool and answer
// here.
#include "base/command_line.h"
#include "base/ostler_thread.h"
#include "cli/command_table.h"
#include "cli/game_link_access.h"
#include "saves/save_name_time.h"
#include "service/reply_models.h"
#include "service/text_ids.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillet::cli {
namespace {

using SavesHandler = std::function<void(const QList<SavedGameInfo>& saves)>;

// Fetches a fresh list; a failed call finishes the command with the window's text.
void FetchSaves(CommandContext* context, SavesHandler handler) {
  context->session().ListSaves(BindWeak(
      context, [context, handler](const ActionOutcome& outcome, const QList<SavedGameInfo>& saves) {
        if (!outcome.ok()) return context->FinishAction(outcome);
        handler(saves);
      }));
}

QList<QString> Names(const QList<SavedGameInfo>& saves) {
  QList<QString> names;
  for (const SavedGameInfo& save : saves) names << save.saved_game_name;
  return names;
}

// "N  name", numbered from 1 in the server's order, as `saves list` prints it.
QString NumberedLine(int index, const QString& name) {
  return QStringLiteral("%1  %2").arg(index + 1).arg(PlainText(name));
}

void RunList(CommandContext* context) {
  FetchSaves(context, [context](const QList<SavedGameInfo>& saves) {
    CommandOutcome outcome;
    QJsonArray names;
    QJsonArray entries;
    const int newest = NewestSaveIndex(Names(saves));
    for (int i = 0; i < saves.size(); ++i) {
      const QString& name = saves[i].saved_game_name;
      const std::optional<QDateTime> time = SaveTimeFromName(name);
      const QString time_text =
          time ? time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
      QString line = NumberedLine(i, name);
      if (time) line += QStringLiteral("  made ") + time_text;
      if (i == newest) line += QStringLiteral("  (newest)");
      outcome.lines << line;
      names.append(name);
      QJsonObject entry{{QStringLiteral("index"), i + 1}, {QStringLiteral("name"), name}};
      entry.insert(QStringLiteral("time"), time ? QJsonValue(time_text) : QJsonValue());
      entry.insert(QStringLiteral("newest"), i == newest);
      entries.append(entry);
    }
    outcome.data.insert(QStringLiteral("saves"), names);
    outcome.data.insert(QStringLiteral("entries"), entries);
    if (saves.isEmpty()) {
      outcome.message = Text(text_ids::kNoSaveToSelect);
      outcome.message_is_note = true;
    }
    context->Finish(outcome);
  });
}

// Which save the rollback means: "NAME", "--index N" or "--index=N". 0 for a name; -1 (and the
// command finished) when the arguments do not have one of these forms.
int RollbackIndex(CommandContext* context) {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  const QStringList& arguments = context->arguments();
  const auto usage = [context] {
    context->Finish(
        Outcome(kExitUsage, QStringLiteral("Usage: saves rollback (NAME | --index N)")));
    return -1;
  };
  if (!command_line.HasSwitch(QStringLiteral("index"))) return arguments.size() == 1 ? 0 : usage();
  QString text = command_line.GetSwitchValueASCII(QStringLiteral("index"));
  if (text.isEmpty() == arguments.isEmpty()) return usage();
  if (text.isEmpty()) text = arguments[0];
  bool ok = false;
  const int index = text.toInt(&ok);
  return ok && index >= 1 ? index : usage();
}

void RunRollback(CommandContext* context) {
  const int index = RollbackIndex(context);
  if (index < 0) return;
  const QString name = index == 0 ? context->arguments().value(0) : QString();
  FetchSaves(context, [context, name, index](const QList<SavedGameInfo>& saves) {
    if (saves.isEmpty())
      return context->Finish(Outcome(kExitFailed, Text(text_ids::kNoSaveToSelect)));
    int chosen = -1;
    if (index > 0) {
      if (index > saves.size())
        return context->Finish(
            Outcome(kExitFailed, QStringLiteral("The server keeps %1 saves; there is no save %2.")
                                     .arg(saves.size())
                                     .arg(index)));
      chosen = index - 1;
    } else {
      QStringList matches;
      for (int i = 0; i < saves.size(); ++i) {
        if (saves[i].saved_game_name != name) continue;
        if (chosen < 0) chosen = i;
        matches << QStringLiteral("  ") + NumberedLine(i, saves[i].saved_game_name);
      }
      if (chosen < 0)
        return context->Finish(
            Outcome(kExitFailed,
                    QStringLiteral("The server keeps no save named \"%1\".").arg(PlainText(name))));
      if (matches.size() > 1) {
        // Nothing tells these saves apart by name: the user picks one by its number.
        return context->Finish(Outcome(
            kExitUsage, QStringLiteral("%1 saves are named \"%2\"; choose one with --index N:\n")
                                .arg(matches.size())
                                .arg(PlainText(name)) +
                            matches.join(QLatin1Char('\n'))));
      }
    }
    const SavedGameInfo& save = saves[chosen];
    if (save.saved_game_pwd.isEmpty())
      return context->Finish(Outcome(
          kExitFailed,
          QStringLiteral("The server gave save %1 no id; nothing was sent.").arg(chosen + 1)));
    if (!context->Confirm(Text(text_ids::kRollbackWarning) + QStringLiteral("\nSave: ") +
                          NumberedLine(chosen, save.saved_game_name)))
      return context->FinishAction(ActionOutcome::Cancelled());
    RunActionSavedFirst(context, [context, id = save.saved_game_pwd](ServerSession::Done done) {
      context->session().Rollback(id, done);
    });
  });
}

void RunDelete(CommandContext* context) {
  if (!context->Confirm(Text(text_ids::kDeleteSaveWarning)))
    return context->FinishAction(ActionOutcome::Cancelled());
  context->RunAction([context](ServerSession::Done done) { context->session().DeleteSaves(done); });
}

}  // namespace

QList<CliCommand> SavesCommands() {
  return {
      {"saves", "list", "", 0, std::nullopt,
       "list the saves the server keeps, numbered, newest marked", &RunList},
      {"saves", "rollback", "(NAME | --index N) [--save-first]", 0, ServerActionKind::kRollback,
       "roll the server back to the save NAME, or number N of saves list", &RunRollback, 1},
      {"saves", "delete", "", 0, ServerActionKind::kDeletion, "delete every save on the server",
       &RunDelete},
  };
}

}  // namespace quillet::cli
