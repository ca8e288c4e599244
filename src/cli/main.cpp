// quillet-cli: the account and server operations of the window from a terminal or a script, on the
// same core. Parses the arguments, reads the serial, then runs one command on the task loop; the
// command's replies arrive on this (main) thread.
#include "actions/server_access_start.h"
#include "base/app_config.h"
#include "base/command_line.h"
#include "base/logging.h"
#include "base/ostler_main_loop.h"
#include "base/program_help.h"
#include "cli/cli_common.h"
#include "cli/cli_notifier.h"
#include "cli/command_table.h"
#include "cli/switch_values.h"
#include "platform/paths.h"
#include "platform/serial_store.h"
#include "saves/save_archive.h"
#include "service/restart_record.h"
#include "service/service_environment.h"
#include "settings/local_settings.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quillet::cli {
namespace {

// The language name the table holds before a window would load its own (the user agent's last
// field).
constexpr char kStartupLanguageName[] = "zh_cn";

// Main parses and checks the command line before any event loop runs. Version and help exit at
// once, and every --switch must appear in a fixed list. The positional words must match a table
// command with an allowed argument count, and an action command needs --yes or a terminal. Logging
// then starts, the app config loads, and the serial is read when QUILLET_SERIAL is set. CliStarter
// drives the loop: before startup it sets up either server access or only local state, then queues
// Start. Start finds the serial in the secret store or at a prompt when needed, then runs the
// command through a CommandContext whose exit code becomes the process's.
const QSet<QString>& KnownSwitches() {
  // Built on the first call and kept. Names carry no leading dashes and are lower case, matching
  // how CheckSwitches normalises them.
  static const QSet<QString> names = {
      QLatin1String(switches::kApiBaseUrl),
      QLatin1String(switches::kEnableTestEnvironment),
      QLatin1String(switches::kEnableHttpProxy),
      QLatin1String(switches::kConfigFile),
      QStringLiteral("yes"),
      QStringLiteral("json"),
      QLatin1String(kHelpSwitch),
      QLatin1String(kVersionSwitch),
      QStringLiteral("preset"),
      QStringLiteral("custom"),
      QStringLiteral("set"),
      QStringLiteral("auto"),
      QStringLiteral("without-world-option"),
      QStringLiteral("without-backups"),
      QStringLiteral("index"),
      QStringLiteral("watch"),
      QStringLiteral("interval"),
      QStringLiteral("restart-above"),
      QStringLiteral("remember"),
      QStringLiteral("at"),
      QStringLiteral("days"),
      QStringLiteral("name"),
      QStringLiteral("scheduled"),
      QStringLiteral("countdown"),
      QStringLiteral("message"),
      QStringLiteral("when-empty"),
      QStringLiteral("max-wait"),
      QStringLiteral("allow-internet"),
      QStringLiteral("save-first"),
  };
  return names;
}

QString UsageText() {
  QList<HelpRow> commands;
  // For example, group "game", verb "link" and its arguments give "game link HOST[:PORT]
  // [--allow-internet]"; an empty group gives just "players".
  for (const CliCommand& command : CommandTable()) {
    QString term;
    if (command.group[0] != '\0') term += QString::fromLatin1(command.group) + QLatin1Char(' ');
    term += QString::fromLatin1(command.verb);
    if (command.arguments[0] != '\0')
      term += QLatin1Char(' ') + QString::fromLatin1(command.arguments);
    commands.append({term, QString::fromLatin1(command.summary)});
  }
  // Service switches come first, then these command switches, then the information switches.
  QList<HelpRow> switch_rows = ServiceSwitchHelp();
  switch_rows += {
      {QStringLiteral("--yes"),
       QStringLiteral("do not ask before restarting the server or losing data")},
      {QStringLiteral("--json"), QStringLiteral("print one JSON object")},
      {QStringLiteral("--set KEY=VALUE"),
       QStringLiteral("config diff, config push --custom: a setting's value; for AdminPassword "
                      "and ServerPassword give - to type it unseen or pipe it in")},
      {QStringLiteral("--auto"),
       QStringLiteral("saves upload: the one save that saves detect finds")},
      {QStringLiteral("--index=N"),
       QStringLiteral("saves rollback: the save numbered N by saves list; saves upload: the "
                      "world numbered N by saves detect")},
      {QStringLiteral("--without-world-option"),
       QStringLiteral("saves check, pack, upload: leave the world's WorldOption.sav out")},
      {QStringLiteral("--without-backups"),
       QStringLiteral("saves check, pack, upload: leave the game's own backup/ folder out")},
      {QStringLiteral("--remember"),
       QStringLiteral("login: keep the serial in the desktop's secret store")},
      {QStringLiteral("--watch"),
       QStringLiteral("status: print the load each time it changes, until Ctrl+C")},
      {QStringLiteral("--interval=SECONDS"),
       QStringLiteral("status --watch: seconds between checks (default 60, at least 1)")},
      {QStringLiteral("--restart-above=PERCENT"),
       QStringLiteral("status --watch: restart when the load stays above PERCENT for three "
                      "checks (with --yes)")},
      {QStringLiteral("--at=HH:MM"), QStringLiteral("schedule restart: the time of day")},
      {QStringLiteral("--days=mon,tue,..."),
       QStringLiteral("schedule restart: the days (every day when not given)")},
      {QStringLiteral("--name=NAME"),
       QStringLiteral("schedule restart: the schedule's name (letters, digits, - and _)")},
      {QStringLiteral("--scheduled"),
       QStringLiteral("restart: run by a scheduled timer; its outcome goes to the notifications "
                      "(see notify show)")},
      {QStringLiteral("--countdown=TIME"),
       QStringLiteral("restart, status --watch --restart-above, schedule restart: with the game "
                      "link, announce the restart at 10, 5, 3, 2 and 1 "
                      "min and 30 and 10 s before it (those within TIME, e.g. 10m), then save the "
                      "world; a failed save stops the restart; Ctrl+C cancels it")},
      {QStringLiteral("--message=TEXT"),
       QStringLiteral("--countdown: the announcement's words (the time left is added)")},
      {QStringLiteral("--when-empty"),
       QStringLiteral("restart, status --watch --restart-above, schedule restart: only when "
                      "nobody is online, checking each minute")},
      {QStringLiteral("--max-wait=TIME"),
       QStringLiteral("--when-empty: how long to wait for an empty server (default 1h)")},
      {QStringLiteral("--save-first"),
       QStringLiteral("config push, saves upload, saves rollback: save the world through the "
                      "game link first; a failed save sends nothing")},
      {QStringLiteral("--allow-internet"),
       QStringLiteral("game link: link an address on the internet, whose password crosses it in "
                      "clear")},
  };
  switch_rows += InformationSwitchHelp();
  return QStringLiteral("Usage: quillet-cli [switches] COMMAND [ARGUMENTS]\n\nCommands:\n") +
         FormatHelpRows(commands, kHelpColumn) + QStringLiteral("\nSwitches:\n") +
         FormatHelpRows(switch_rows, kHelpColumn) + QLatin1Char('\n') +
         WrapHelpText(QStringLiteral(
             "The serial is read from QUILLET_SERIAL, else the serial remembered with login "
             "--remember, else typed at a prompt that does not echo.")) +
         QLatin1Char('\n') +
         WrapHelpText(QStringLiteral(
             "Passwords: --set AdminPassword=- (or ServerPassword=-) reads the value from a "
             "prompt that does not echo, or from standard input when that is not a terminal. A "
             "password written on the command line can be seen by other users of the computer "
             "(ps) and draws a warning.")) +
         QLatin1Char('\n') +
         WrapHelpText(QStringLiteral("Exit codes: 0 done, 1 the operation failed, 2 usage error, "
                                     "130 cancelled with Ctrl+C.")) +
         QLatin1Char('\n');
}

// In JSON mode the error is printed through PrintOutcome like a command result; otherwise the
// reason and the full usage go to standard error.
int UsageError(const QString& why, bool json) {
  CommandOutcome outcome = Outcome(kExitUsage, why);
  if (json) {
    PrintOutcome(QString(), outcome, true);
  } else {
    std::fputs((why + QStringLiteral("\n\n") + UsageText()).toUtf8().constData(), stderr);
  }
  return kExitUsage;
}

// Checks every argument that looks like a switch; the serial is never taken from them.
bool CheckSwitches(const QStringList& arguments, QString* why) {
  // Scanning starts at 1 to skip the program name, and "--" stops it, so later words beginning
  // with "--" are not checked.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--")) break;
    // Single-dash words and plain words are not checked here.
    if (!argument.startsWith(QLatin1String("--"))) continue;
    // The name is the text after "--" up to the first "=", lowered, so "--Index=3" is checked as
    // "index".
    const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0).toLower();
    // These two get their own message instead of "Unknown switch".
    if (name == QLatin1String("serial") || name == QLatin1String("token")) {
      *why = QStringLiteral(
          "The serial is never given on the command line; set QUILLET_SERIAL or type it at the "
          "prompt.");
      return false;
    }
    if (!KnownSwitches().contains(name)) {
      *why = QStringLiteral("Unknown switch --%1.").arg(name);
      return false;
    }
  }
  return true;
}

// The first matching table entry wins. A grouped command needs two words and any other needs one,
// and rest receives the words after them, so "game link host:1" leaves ["host:1"].
const CliCommand* FindCommand(const QStringList& positional, QStringList* rest) {
  for (const CliCommand& command : CommandTable()) {
    const bool grouped = command.group[0] != '\0';
    const qsizetype words = grouped ? 2 : 1;
    if (positional.size() < words) continue;
    if (grouped && positional[0] != QLatin1String(command.group)) continue;
    if (positional[words - 1] != QLatin1String(command.verb)) continue;
    *rest = positional.mid(words);
    return &command;
  }
  return nullptr;
}

// Prepares the process like the window's start-up, then runs the command once the loop runs.
class CliStarter : public OstlerMainLoop::Delegate {
 public:
  explicit CliStarter(CommandRequest request) : request_(std::move(request)) {}

  void PreStartup() override {
    // A command that never calls the supplier needs the local state's names, not the HTTP
    // library nor the user agent (and so not the device identifier).
    if (request_.command->needs_serial)
      StartServerAccess(CommandLine::ForCurrentProcess(), QLatin1String(kStartupLanguageName));
    else
      StartLocalState(CommandLine::ForCurrentProcess());
  }

  void PreRun() override {
    // Queued, so that a command that finishes at once still ends a running loop.
    OstlerThread::PostTask(OstlerThread::UI, QUILLET_FROM_HERE, [this] { Start(); });
  }

  void PostRun() override {
    // The context's code is used only if the command finished; otherwise exit_code_ keeps
    // kExitFailed or the code set by a failed serial read.
    if (context_ && context_->finished()) exit_code_ = context_->exit_code();
    context_.reset();
  }

  int exit_code() const { return exit_code_; }

 private:
  void Start() {
    // A restart inside the shared cool-down is refused before the serial is asked for.
    if (request_.command->action && !ServerSession().CheckCooldown().ok()) return RunCommand();
    // The command runs at once when it needs no serial or the serial already came from
    // QUILLET_SERIAL.
    if (!request_.command->needs_serial || !request_.serial.isEmpty()) return RunCommand();
    // QUILLET_SERIAL is not set: the serial remembered in the secret store, else the prompt.
    SerialStore::Recall(&store_context_, [this](const SerialStore::Answer& answer) {
      QString why;
      // A remembered serial is still checked with CheckSerial before it is used.
      if (answer.result == SerialStore::Result::kDone && CheckSerial(answer.serial, &why)) {
        request_.serial = answer.serial;
      } else if (!ReadSerial(&request_.serial, &why)) {
        exit_code_ = UsageError(why, request_.json);
        TellScheduledStartFailure(why);
        // No context exists on this path, so PostRun leaves exit_code_ as set here.
        QCoreApplication::exit(exit_code_);
        return;
      }
      RunCommand();
    });
  }

  void RunCommand() {
    context_ = std::make_unique<CommandContext>(request_);
    TellScheduledRefusal(context_.get());
    // For action commands the cool-down is checked again with the context, which may finish the
    // command itself.
    if (request_.command->action && context_->RefuseInsideCooldown()) return;
    request_.command->run(context_.get());
  }

  CommandRequest request_;
  int exit_code_ = kExitFailed;
  QObject store_context_;
  std::unique_ptr<CommandContext> context_;
};

int Main(int argc, char** argv) {
  QStringList arguments;
  // Each argument is decoded with the local 8-bit encoding.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  CommandLine::Init(arguments);
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  const bool json = command_line.HasSwitch(QStringLiteral("json"));

  SetSkinArchive(EmbeddedSkinArchive());

  // Version and help return before the switch checks, so they work even alongside an unknown
  // switch.
  if (command_line.HasSwitch(QLatin1String(kVersionSwitch))) {
    std::fputs(VersionText(QStringLiteral("quillet-cli")).toUtf8().constData(), stdout);
    return kExitOk;
  }
  if (command_line.HasSwitch(QLatin1String(kHelpSwitch))) {
    std::fputs(UsageText().toUtf8().constData(), stdout);
    return kExitOk;
  }
  QString why;
  if (!CheckSwitches(arguments, &why)) return UsageError(why, json);
  QStringList rest;
  const CliCommand* command = FindCommand(command_line.positional(), &rest);
  if (!command) {
    return UsageError(command_line.positional().isEmpty()
                          ? QStringLiteral("No command given.")
                          : QStringLiteral("Unknown command \"%1\".")
                                .arg(command_line.positional().join(QLatin1Char(' '))),
                      json);
  }
  // The upper bound is never below the required count; for example, 1 required and 0 as the
  // maximum allows exactly 1.
  const int max_arguments = std::max(command->argument_count, command->max_argument_count);
  if (rest.size() < command->argument_count)
    return UsageError(QStringLiteral("Wrong number of arguments."), json);
  if (rest.size() > max_arguments) {
    // The first extra word is named: with a maximum of 1 and rest ["a", "b"], "b" is reported.
    return UsageError(StrayArgumentText(rest[max_arguments]), json);
  }
  if (!CheckConfigFileSwitch(command_line, &why)) return UsageError(why, json);
  if (command_line.HasSwitch(QLatin1String(switches::kApiBaseUrl))) {
    const QString url =
        command_line.GetSwitchValueASCII(QLatin1String(switches::kApiBaseUrl)).trimmed();
    if (!IsAcceptableBaseUrl(url, &why))
      return UsageError(QStringLiteral("--api-base-url: %1.").arg(why), json);
  }
  const bool yes = command_line.HasSwitch(QStringLiteral("yes"));
  // An action command asks before it acts, so without --yes standard input must be a terminal;
  // scripts must pass --yes.
  if (command->action && !yes && !StdinIsTerminal())
    return UsageError(QStringLiteral("This command restarts the server or loses data; without a "
                                     "terminal to confirm on, pass --yes."),
                      json);

  // Logging starts only after the usage checks, and every return after this point goes through
  // ShutdownLogging.
  InitLogging(QDir(ModuleDirectory()).filePath(QLatin1String(kCliLogFileName)), StateDirectory());
  AppConfig::Load(command_line);

  // Without QUILLET_SERIAL the serial is looked up in the secret store once the loop runs.
  QString serial;
  // The serial is read here only when the variable is set, and a bad value ends the run before the
  // loop starts.
  if (command->needs_serial && qEnvironmentVariableIsSet("QUILLET_SERIAL") &&
      !ReadSerial(&serial, &why)) {
    ShutdownLogging();
    return UsageError(why, json);
  }

  CliStarter starter(CommandRequest{command, rest, serial, json, yes});
  {
    OstlerMainLoop loop(&starter, argc, argv);
    loop.Run();
  }
  ShutdownLogging();
  return starter.exit_code();
}

}  // namespace
}  // namespace quillet::cli

int main(int argc, char** argv) { return quillet::cli::Main(argc, argv); }
