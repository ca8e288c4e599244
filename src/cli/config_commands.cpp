// quillet-cli's world settings commands: show the text a Custom save would send, show what such a
// save would change against the local settings file, push a preset or a Custom save (the form
// untouched, with KEY=VALUE overrides checked by the form's own rules) to the server, and import
// the OptionSettings of an existing PalWorldSettings.ini into the local settings file with a report
// of what was taken, what could not be read and what the form refuses. Nothing empty is ever
// sent; passwords are printed as "<hidden>" (they stay in the local settings file). Main thread;
// the push's call runs on the blocking pool and answers here.
#include "base/command_line.h"
#include "cli/command_table.h"
#include "cli/game_link_access.h"
#include "settings/catalogue.h"
#include "settings/config_text.h"
#include "settings/local_settings.h"
#include "settings/secret_settings.h"
#include "settings/settings_diff.h"
#include "settings/settings_import.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cstdio>

namespace quillet::cli {
namespace {

constexpr char kSaveConfigTip[] = "res_save_config_tip";

struct PushRequest {
  bool preset = false;
  SettingsMode mode = SettingsMode::kCustom;
  QStringList assignments;  // KEY=VALUE overrides of a Custom push
};

bool PresetMode(const QString& name, SettingsMode* mode) {
  const QString lower = name.toLower();
  if (lower == QLatin1String("normal"))
    *mode = SettingsMode::kNormal;
  else if (lower == QLatin1String("casual"))
    *mode = SettingsMode::kCasual;
  else if (lower == QLatin1String("hard"))
    *mode = SettingsMode::kHard;
  else
    return false;
  return true;
}

// Every "--set KEY=VALUE" (or --set=KEY=VALUE) of the command line. Each separate "--set" must be
// followed by KEY=VALUE, which the command line gives as positional; `positional` is what follows
// the command's words without switches.
bool ParseOverrides(const QStringList& positional, QStringList* assignments, QString* why) {
  const QStringList raw = QCoreApplication::arguments();
  int separate_sets = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i].compare(QLatin1String("--set"), Qt::CaseInsensitive) == 0) {
      ++separate_sets;
    } else if (raw[i].startsWith(QLatin1String("--set="), Qt::CaseInsensitive)) {
      assignments->append(raw[i].mid(6));
    }
  }
  if (separate_sets != positional.size()) {
    *why = QStringLiteral("Each override is given as --set KEY=VALUE.");
    return false;
  }
  *assignments += positional;
  return true;
}

// A password given as "-" (--set AdminPassword=-) is read here, so that it never stands in the
// argument list that every local user can see (ps): from a prompt that does not echo, or from the
// next line of standard input when that is not a terminal. A password given inline still counts,
// with a warning on stderr.
bool ReadPasswordValues(QStringList* assignments, QString* why) {
  for (QString& assignment : *assignments) {
    const QString key = assignment.section(QLatin1Char('='), 0, 0);
    if (!IsSecretSetting(key) || !assignment.contains(QLatin1Char('='))) continue;
    const QString value = assignment.section(QLatin1Char('='), 1);
    if (value.isEmpty()) continue;  // no password: nothing to see
    if (value != QLatin1String("-")) {
      std::fprintf(stderr,
                   "Warning: the %s given on the command line can be read by other users of this "
                   "computer; use --set %s=- to type it or pipe it in.\n",
                   qPrintable(key), qPrintable(key));
      continue;
    }
    QString typed;
    if (!ReadSecretLine(QStringLiteral("%1 (not shown): ").arg(key), &typed)) {
      *why = QStringLiteral("No value for %1 was entered.").arg(key);
      return false;
    }
    assignment = key + QLatin1Char('=') + typed;
  }
  return true;
}

// "--preset NAME" (or --preset=NAME), or "--custom" with any number of "--set KEY=VALUE".
bool ParsePush(const QStringList& positional, PushRequest* request, QString* why) {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  const bool preset = command_line.HasSwitch(QStringLiteral("preset"));
  const bool custom = command_line.HasSwitch(QStringLiteral("custom"));
  if (preset == custom) {
    *why = QStringLiteral("config push needs either --preset normal|casual|hard or --custom.");
    return false;
  }
  if (preset) {
    QString name = command_line.GetSwitchValueASCII(QStringLiteral("preset"));
    QStringList rest = positional;
    if (name.isEmpty() && !rest.isEmpty()) name = rest.takeFirst();
    if (!rest.isEmpty() || command_line.HasSwitch(QStringLiteral("set"))) {
      *why = QStringLiteral("--set belongs to --custom; a preset is sent as it is.");
      return false;
    }
    if (!PresetMode(name, &request->mode)) {
      *why = QStringLiteral("Unknown preset \"%1\": use normal, casual or hard.").arg(name);
      return false;
    }
    request->preset = true;
    return true;
  }
  return ParseOverrides(positional, &request->assignments, why) &&
         ReadPasswordValues(&request->assignments, why);
}

QList<EditItemModel> Catalogue() {
  QList<EditItemModel> items;
  LoadCatalogue(&items);
  return items;
}

QJsonArray PairsJson(const WorldOptionList& list) {
  QJsonArray pairs;
  for (const WorldOption& option : list.options())
    pairs.append(
        QJsonObject{{QStringLiteral("key"), option.key},
                    {QStringLiteral("value"), ShownSettingValue(option.key, option.value)}});
  return pairs;
}

void RunShow(CommandContext* context) {
  const QString local_path = LocalSettingsPath();
  const CustomSaveResult result = PrepareCustomSave(Catalogue(), local_path, {});
  // A Custom save now would be refused: there is nothing it would send.
  if (!result.ok) return context->Finish(Outcome(kExitUsage, result.error + QStringLiteral(".")));
  CommandOutcome outcome;
  const QString shown = ShownOptionList(result.list).ToSettingsText();
  outcome.lines = shown.split(QStringLiteral("\r\n"));
  outcome.data.insert(QStringLiteral("config"), shown);
  outcome.data.insert(QStringLiteral("pairs"), PairsJson(result.list));
  outcome.data.insert(QStringLiteral("local_file"), local_path);
  context->Finish(outcome);
}

// One line of the diff: "Exp Rate (ExpRate): 1.000000 -> 2.5".
QString ChangeLine(const SettingChange& change) {
  const QString name = change.name == change.key
                           ? change.key
                           : QStringLiteral("%1 (%2)").arg(change.name, change.key);
  const QString old_value =
      change.added ? QStringLiteral("(not set)") : ShownSettingValue(change.key, change.old_value);
  return QStringLiteral("%1: %2 -> %3")
      .arg(name, old_value, ShownSettingValue(change.key, change.new_value));
}

void RunDiff(CommandContext* context) {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  if (command_line.HasSwitch(QStringLiteral("preset")))
    return context->Finish(
        Outcome(kExitUsage, QStringLiteral("config diff compares a Custom save; a preset is sent "
                                           "as it is.")));
  QStringList assignments;
  QString why;
  if (!ParseOverrides(context->arguments(), &assignments, &why) ||
      !ReadPasswordValues(&assignments, &why))
    return context->Finish(Outcome(kExitUsage, why));

  const QList<EditItemModel> catalogue = Catalogue();
  const QString local_path = LocalSettingsPath();
  const CustomSaveResult result = PrepareCustomSave(catalogue, local_path, assignments);
  if (!result.ok) return context->Finish(Outcome(kExitUsage, result.error + QStringLiteral(".")));
  WorldOptionList before;
  FillWorldOptionList(&before, local_path);
  const QList<SettingChange> changes = DiffOptionLists(catalogue, before, result.list);

  CommandOutcome outcome;
  QJsonArray changes_json;
  for (const SettingChange& change : changes)
    changes_json.append(
        QJsonObject{{QStringLiteral("key"), change.key},
                    {QStringLiteral("name"), change.name},
                    {QStringLiteral("old_value"), ShownSettingValue(change.key, change.old_value)},
                    {QStringLiteral("new_value"), ShownSettingValue(change.key, change.new_value)},
                    {QStringLiteral("added"), change.added},
                    {QStringLiteral("added_default"), change.added_default}});
  const ChangeSummary summary = SummarizeChanges(changes);
  for (const SettingChange& change : summary.listed) outcome.lines.append(ChangeLine(change));
  if (summary.defaults_added > 0)
    outcome.lines.append(
        QStringLiteral("%1 settings not yet in the local settings file go with their "
                       "default values")
            .arg(summary.defaults_added));
  if (changes.isEmpty()) outcome.lines.append(QStringLiteral("no changes"));
  outcome.data.insert(QStringLiteral("changes"), changes_json);
  outcome.data.insert(QStringLiteral("local_file"), local_path);
  context->Finish(outcome);
}

void RunPush(CommandContext* context) {
  PushRequest request;
  QString why;
  if (!ParsePush(context->arguments(), &request, &why))
    return context->Finish(Outcome(kExitUsage, why));

  QJsonObject data;
  if (request.preset) {
    const QString preset = QString::fromUtf8(ReadPresetText(request.mode));
    const QString name = PresetFileName(request.mode);
    data.insert(QStringLiteral("mode"), name);
    // An empty text would replace the server's settings with nothing.
    if (!CheckSendableSettingsText(preset, &why))
      return context->Finish(Outcome(
          kExitFailed,
          QStringLiteral("The preset %1 cannot be read (%2); nothing was sent.").arg(name, why)));
    if (!context->Confirm(Text(kSaveConfigTip)))
      return context->FinishAction(ActionOutcome::Cancelled());
    CommandOutcome extra;
    extra.data = data;
    return RunActionSavedFirst(
        context,
        [context, mode = request.mode](ServerSession::Done done) {
          context->session().PushPreset(mode, done);
        },
        extra);
  }

  const QString local_path = LocalSettingsPath();
  CustomSaveResult result = PrepareCustomSave(Catalogue(), local_path, request.assignments);
  if (!result.ok)
    return context->Finish(
        Outcome(kExitUsage, result.error + QStringLiteral("; nothing was written or sent.")));
  // An empty catalogue and no local file would send an empty list.
  if (!CheckSendableSettingsText(result.settings_text, &why))
    return context->Finish(
        Outcome(kExitFailed, why + QStringLiteral("; nothing was written or sent.")));
  if (!context->Confirm(Text(kSaveConfigTip)))
    return context->FinishAction(ActionOutcome::Cancelled());
  data.insert(QStringLiteral("mode"), QStringLiteral("custom"));
  data.insert(QStringLiteral("config"), ShownOptionList(result.list).ToSettingsText());
  CommandOutcome extra;
  extra.data = data;
  // The session writes the local file and sends the text under one hold of the action lock.
  RunActionSavedFirst(
      context,
      [context, list = result.list](ServerSession::Done done) {
        context->session().PushCustom(Catalogue(), list, done);
      },
      extra);
}

// Imports and tells everything: the settings taken, the lines joined, what could not be read and
// why, the values the form refuses (kept, marked), the names without a row. A file that is refused
// (unbalanced parentheses or quotes among others) writes nothing and exits 1.
void RunImport(CommandContext* context) {
  const QString local_path = LocalSettingsPath();
  const SettingsImport result =
      ImportSettingsFile(Catalogue(), context->arguments().value(0), local_path);
  if (!result.ok)
    return context->Finish(
        Outcome(kExitFailed, result.error + QStringLiteral("; nothing was imported.")));
  const SettingsFileRead& read = result.read;
  CommandOutcome outcome =
      Outcome(kExitOk, QStringLiteral("Imported %1 settings into %2; nothing was sent.")
                           .arg(read.list.options().size())
                           .arg(local_path));
  outcome.lines += ImportReportLines(read, result.review);

  QJsonArray taken;
  for (const WorldOption& option : read.list.options()) taken.append(option.key);
  QJsonArray unread;
  for (const SettingsFileRead::Unread& piece : read.unread)
    unread.append(QJsonObject{{QStringLiteral("line"), piece.line},
                              {QStringLiteral("text"), piece.text},
                              {QStringLiteral("reason"), piece.reason}});
  QJsonArray outside;
  for (const ImportReview::Marked& marked : result.review.outside)
    outside.append(QJsonObject{{QStringLiteral("key"), marked.key},
                               {QStringLiteral("reason"), marked.reason}});
  outcome.data.insert(QStringLiteral("pairs"), static_cast<int>(read.list.options().size()));
  outcome.data.insert(QStringLiteral("taken"), taken);
  outcome.data.insert(QStringLiteral("unread"), unread);
  outcome.data.insert(QStringLiteral("outside_rules"), outside);
  outcome.data.insert(QStringLiteral("not_in_form"),
                      QJsonArray::fromStringList(result.review.not_in_catalogue));
  outcome.data.insert(QStringLiteral("joined_lines"),
                      read.joined() ? QJsonArray{read.first_line, read.last_line} : QJsonArray());
  outcome.data.insert(QStringLiteral("local_file"), local_path);
  context->Finish(outcome);
}

}  // namespace

QList<CliCommand> ConfigCommands() {
  QList<CliCommand> commands = {
      {"config", "show", "", 0, std::nullopt, "print the settings a Custom save would send now",
       &RunShow},
      {"config", "diff", "[--set KEY=VALUE ...]", 0, std::nullopt,
       "what a Custom save with these overrides would change against the local settings file",
       &RunDiff},
      {"config", "push", "(--preset normal|casual|hard | --custom) [--save-first]", 0,
       ServerActionKind::kSettingsPush,
       "send a preset, or the local settings with --custom [--set KEY=VALUE ...]; restarts the "
       "server",
       &RunPush},
      {"config", "import", "FILE", 1, std::nullopt,
       "take the OptionSettings of a PalWorldSettings.ini into the local settings file",
       &RunImport},
  };
  commands[0].needs_serial = false;
  commands[1].needs_serial = false;
  commands[1].max_argument_count = 256;
  commands[2].max_argument_count = 256;
  commands[3].needs_serial = false;
  return commands;
}

}  // namespace quillet::cli
