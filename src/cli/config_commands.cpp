// quillet-cli's world settings commands: show the text a Custom save would send, push a preset or
// a Custom save (the form untouched, with KEY=VALUE overrides) to the server, and import the
// OptionSettings of an existing PalWorldSettings.ini into the local settings file. Main thread;
// the push's call runs on the blocking pool and answers here.
#include "base/command_line.h"
#include "base/ostler_thread.h"
#include "cli/command_table.h"
#include "service/request_failure.h"
#include "service/service_endpoint.h"
#include "settings/catalogue.h"
#include "settings/config_text.h"
#include "settings/local_settings.h"

#include <QCoreApplication>

#include <cstdio>

namespace quillet::cli {
namespace {

constexpr char kSaveConfigTip[] = "res_save_config_tip";
constexpr char kUpdateConfigOk[] = "res_update_config_ok";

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

// "--preset NAME" (or --preset=NAME), or "--custom" with any number of "--set KEY=VALUE" (or
// --set=KEY=VALUE). The positional arguments are what follows "config push" without switches.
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
  // Every "--set" must be followed by KEY=VALUE, which the command line gives as positional.
  const QStringList raw = QCoreApplication::arguments();
  int separate_sets = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i].compare(QLatin1String("--set"), Qt::CaseInsensitive) == 0) {
      ++separate_sets;
    } else if (raw[i].startsWith(QLatin1String("--set="), Qt::CaseInsensitive)) {
      request->assignments.append(raw[i].mid(6));
    }
  }
  if (separate_sets != positional.size()) {
    *why = QStringLiteral("Each override is given as --set KEY=VALUE.");
    return false;
  }
  request->assignments += positional;
  return true;
}

QList<EditItemModel> Catalogue() {
  QList<EditItemModel> items;
  LoadCatalogue(&items);
  return items;
}

void Send(CommandContext* context, const QString& settings_text, QJsonObject data) {
  auto request =
      BuildServiceRequest(ServiceEndpoint::ConfigUpdate, context->serial(), settings_text);
  const bool started =
      request->DoRequestAsync(BindWeak(context, [context, data](bool ok, const std::string* body) {
        CommandOutcome outcome = ok ? Outcome(kExitOk, Text(kUpdateConfigOk))
                                    : Outcome(kExitFailed, Show(RequestFailureMessage(*body)));
        outcome.data = data;
        context->Finish(outcome);
      }));
  FinishUnlessStarted(context, started);
}

void RunShow(CommandContext* context) {
  const CustomSaveResult result = PrepareCustomSave(Catalogue(), LocalSettingsPath(), {}, false);
  CommandOutcome outcome;
  outcome.lines = result.settings_text.split(QStringLiteral("\r\n"));
  outcome.data.insert(QStringLiteral("config"), result.settings_text);
  outcome.data.insert(QStringLiteral("local_file"), LocalSettingsPath());
  context->Finish(outcome);
}

void RunPush(CommandContext* context) {
  PushRequest request;
  QString why;
  if (!ParsePush(context->arguments(), &request, &why))
    return context->Finish(Outcome(kExitUsage, why));

  QJsonObject data;
  if (request.preset) {
    const QByteArray preset = ReadPresetText(request.mode);
    data.insert(QStringLiteral("mode"), PresetFileName(request.mode));
    if (!context->Confirm(Text(kSaveConfigTip)))
      return context->Finish(Outcome(kExitFailed, QStringLiteral("Cancelled; nothing was sent.")));
    return Send(context, QString::fromUtf8(preset), data);
  }

  const QString local_path = LocalSettingsPath();
  CustomSaveResult result = PrepareCustomSave(Catalogue(), local_path, request.assignments, false);
  if (!result.ok)
    return context->Finish(
        Outcome(kExitUsage, result.error + QStringLiteral("; nothing was written or sent.")));
  if (!context->Confirm(Text(kSaveConfigTip)))
    return context->Finish(Outcome(kExitFailed, QStringLiteral("Cancelled; nothing was sent.")));
  // The local file holds the values before the request, whatever the service answers.
  if (!result.list.SaveToFile(local_path)) {
    std::fputs(QStringLiteral("Warning: the local settings file %1 could not be written.\n")
                   .arg(local_path)
                   .toUtf8()
                   .constData(),
               stderr);
  }
  data.insert(QStringLiteral("mode"), QStringLiteral("custom"));
  data.insert(QStringLiteral("config"), result.settings_text);
  Send(context, result.settings_text, data);
}

void RunImport(CommandContext* context) {
  const QString local_path = LocalSettingsPath();
  QString error;
  const int pairs = ImportSettingsFile(context->arguments().value(0), local_path, &error);
  if (pairs < 0) return context->Finish(Outcome(kExitFailed, error));
  CommandOutcome outcome = Outcome(
      kExitOk,
      QStringLiteral("Imported %1 settings into %2; nothing was sent.").arg(pairs).arg(local_path));
  outcome.data.insert(QStringLiteral("pairs"), pairs);
  outcome.data.insert(QStringLiteral("local_file"), local_path);
  context->Finish(outcome);
}

}  // namespace

QList<CliCommand> ConfigCommands() {
  QList<CliCommand> commands = {
      {"config", "show", "", 0, false, "print the settings a Custom save would send now", &RunShow},
      {"config", "push", "OPTIONS", 0, true,
       "--preset normal|casual|hard, or --custom [--set KEY=VALUE ...]: send the world "
       "settings; restarts the server",
       &RunPush},
      {"config", "import", "FILE", 1, false,
       "take the OptionSettings of a PalWorldSettings.ini into the local settings file",
       &RunImport},
  };
  commands[0].needs_serial = false;
  commands[1].max_argument_count = 256;
  commands[2].needs_serial = false;
  return commands;
}

}  // namespace quillet::cli
