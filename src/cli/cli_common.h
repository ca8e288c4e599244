// Pieces every quillet-cli command shares: the command table entry, the running command's context
// (serial, switches, how it finishes), reading the serial without echo, confirmations, the English
// texts and the text or JSON output with exit codes 0 (done), 1 (failed), 2 (usage). Main thread.
#pragma once

#include "actions/server_session.h"
#include "service/user_message.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quillet::cli {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130 };

struct CommandOutcome {
  int exit_code = kExitOk;
  QString message;               // the text the window would show
  QStringList lines;             // plain output (one save name a line)
  QJsonObject data;              // extra fields for --json
  bool message_is_note = false;  // goes to stderr so that stdout holds only `lines`
};

class CommandContext;
using CommandFunction = std::function<void(CommandContext* context)>;

struct CliCommand {
  const char* group;  // "" for top-level verbs
  const char* verb;
  const char* arguments;  // shown in the usage text
  int argument_count;
  // The server action the command runs, if any. Each restarts the server or loses data: the
  // command asks first, and inside the restart cool-down it is refused before it asks.
  std::optional<ServerActionKind> action;
  const char* summary;
  CommandFunction run;
  int max_argument_count = -1;  // more arguments allowed, up to this many (-1: exactly)
  bool needs_serial = true;     // false for commands that never call the supplier
};

// What the command line asked for: the command, its arguments, the serial read for it and the
// switches every command honours.
struct CommandRequest {
  const CliCommand* command = nullptr;
  QStringList arguments;
  QString serial;
  bool json = false;
  bool assume_yes = false;
};

// The running command, living on the main thread until it finishes. Replies are bound to it.
class CommandContext : public QObject {
  Q_OBJECT
 public:
  explicit CommandContext(CommandRequest request);

  const CliCommand& command() const { return *request_.command; }
  const QStringList& arguments() const { return request_.arguments; }
  const QString& serial() const { return request_.serial; }
  bool json() const { return request_.json; }
  bool assume_yes() const { return request_.assume_yes; }

  // The session with the server: every supplier call and server action goes through it.
  ServerSession& session() { return *session_; }
  // For a command that restarts the server inside the cool-down: finishes with the cool-down text
  // and the time left, and returns true; nothing is sent.
  bool RefuseInsideCooldown();
  // Runs a server action with Ctrl+C and SIGTERM stopping it (before its request is out whole
  // nothing is sent; after, the supplier may have acted and the cool-down starts) and finishes
  // with the outcome the session announces for it; `extra` adds lines and --json fields.
  void RunAction(const std::function<void(ServerSession::Done done)>& action,
                 CommandOutcome extra = {});

  // Asks on the terminal unless --yes was given; false when the answer is not yes.
  bool Confirm(const QString& warning) const;
  // Prints the outcome and ends the program's loop with its exit code (once).
  void Finish(CommandOutcome outcome);
  // Finishes with an action's outcome: exit 0 when done, 130 after Ctrl+C, 1 otherwise.
  void FinishAction(const ActionOutcome& action, CommandOutcome extra = {});
  bool finished() const { return finished_; }
  int exit_code() const { return exit_code_; }

 private:
  const CommandRequest request_;
  ServerSession* session_;
  // While RunAction's action runs: what its outcome is finished with.
  std::optional<CommandOutcome> action_extra_;
  bool finished_ = false;
  int exit_code_ = kExitFailed;
};

// The English text of a text id (an id without a text shows itself).
QString Text(const char* id);
QString Show(const UserMessage& message);
CommandOutcome Outcome(int exit_code, const QString& message);
// Writes the still-waiting notice to standard error, on a line of its own.
void PrintStillWaiting();
// An action's message with its further lines, one per line.
QString ShowAction(const ActionOutcome& outcome);

bool StdinIsTerminal();
// One line of secret text: typed after `prompt` (on stderr) without echo when standard input is a
// terminal, else the next line of standard input (a trailing carriage return dropped). False
// when the input ends first.
bool ReadSecretLine(const QString& prompt, QString* value);
// The serial from QUILLET_SERIAL, else a prompt on the terminal that does not echo. False with
// `error` set when there is none or it cannot be used.
bool ReadSerial(QString* serial, QString* error);
// The same checks for a serial from another source (the secret store): false with `error` when it
// cannot be used.
bool CheckSerial(const QString& value, QString* error);

// From now on Ctrl+C (SIGINT) and SIGTERM set `flag` instead of ending the program, so that the
// running command stops its work cleanly (removing what it wrote) and finishes; a second one ends
// the program at once. Main thread; the flag is read from any thread.
void CancelOnInterrupt(std::shared_ptr<std::atomic<bool>> flag);
// Whether Ctrl+C or SIGTERM arrived since CancelOnInterrupt.
bool Interrupted();

// A text from the server (a save name) as one line of plain text for a terminal: control
// characters, which could move the cursor or change colours, become U+FFFD.
QString PlainText(const QString& text);

// Writes the outcome: text to stdout (stderr for failures), or one JSON object with --json.
void PrintOutcome(const QString& command_name, const CommandOutcome& outcome, bool json);

}  // namespace quillet::cli
