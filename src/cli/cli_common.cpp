/*
 * Shared machinery behind each quillet-cli command, with terminal input, interrupt handling and
 * output. CommandContext owns a ServerSession: RunAction arms interrupts, stores the extra outcome
 * and starts the action. The session's actionFinished signal then goes through FinishAction to
 * Finish, which prints once and ends the Qt event loop with the exit code. Interrupts reach the
 * running work through a raw atomic pointer that a signal handler can read, while a shared_ptr
 * keeps its target alive. Texts come from the skin's English table, loaded on first use. Output is
 * plain lines or one compact JSON object.
 */
#include "cli/cli_common.h"

#include "actions/action_text_ids.h"
#include "base/ostler_thread.h"
#include "platform/console.h"
#include "skin/language_table.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <iostream>
#include <string>

namespace quillet::cli {
namespace {

// Shows `prompt` on standard error, then reads one line from standard input; with `echo` off the
// terminal does not show it. Echo goes off before the prompt shows: what was typed earlier is
// dropped, as a password prompt does, and what is typed once the prompt shows is neither shown
// nor lost.
bool ReadTerminalLine(const QString& prompt, bool echo, std::string* line) {
  std::unique_ptr<TerminalEchoOff> no_echo;
  if (!echo) no_echo = std::make_unique<TerminalEchoOff>();
  // quiet is true only when echo really went off; only then is the Enter the user typed unseen, so
  // a newline is written for it afterwards.
  const bool quiet = no_echo && no_echo->active();
  if (!prompt.isEmpty()) {
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
  }
  // getline fails at end of input, so a closed or empty standard input returns false.
  const bool ok = static_cast<bool>(std::getline(std::cin, *line));
  if (quiet) {
    // Echo is restored before the newline is written, so the terminal is back to normal even if
    // that write fails.
    no_echo.reset();
    std::fputs("\n", stderr);
  }
  return ok;
}

// The flag Ctrl+C sets; kept alive here for the rest of the process. The handler only touches
// lock-free atomics and async-signal-safe calls.
std::shared_ptr<std::atomic<bool>> interrupt_flag_owner;
// The handler reads this raw pointer rather than the shared_ptr, whose copies are not lock-free.
std::atomic<std::atomic<bool>*> interrupt_flag{nullptr};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A second request, or one before CancelOnInterrupt, ends the program as the request asks.
bool OnInterrupt() {
  std::atomic<bool>* flag = interrupt_flag.load();
  // No flag yet, or an interrupt already taken: returning false leaves the request to its default
  // handling.
  if (!flag || interrupted.load()) return false;
  // interrupted is stored before the flag, so work that sees the flag already finds Interrupted()
  // true and FinishAction picks exit 130.
  interrupted.store(true);
  flag->store(true);
  static const char kNote[] = "\nCancelling...\n";
  // sizeof counts the closing NUL, so 16 minus 1 writes the 15 visible characters.
  WriteInterruptNote(kNote, sizeof kNote - 1);
  return true;
}

// quillet-cli's texts are the skin's English table, read when a command shows its first one: a
// command that shows none never reads it.
QString EnglishText(const QString& id) {
  // The static is initialised once, so the table is loaded at most once; a failed load is not
  // retried, and each later call warns again.
  static const bool loaded = [] {
    CurrentLanguage().SetName(QStringLiteral("en"));
    return CurrentLanguage().Load(QStringLiteral("language/en.xml"));
  }();
  if (!loaded) qWarning() << "The English texts of the skin cannot be read";
  return LanguageText(id);
}

void WriteLine(std::FILE* stream, const QString& text) {
  // One write per line, flushed at once, keeps stdout and stderr lines in the order they were
  // produced when both go to the same terminal.
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

CommandContext::CommandContext(CommandRequest request)
    : request_(std::move(request)), session_(new ServerSession({}, this)) {
  session_->SetSerial(request_.serial);
  connect(session_, &ServerSession::stillWaiting, this, [] { PrintStillWaiting(); });
  connect(session_, &ServerSession::actionFinished, this,
          [this](ServerActionKind kind, const ActionOutcome& outcome) {
            // A signal with no RunAction pending is ignored; exchange empties action_extra_ so the
            // same action never finishes twice.
            if (!action_extra_) return;
            CommandOutcome extra = *std::exchange(action_extra_, std::nullopt);
            // The JSON output names the action, next to the fields the command added.
            extra.data.insert(QStringLiteral("action"), ServerActionKindName(kind));
            FinishAction(outcome, std::move(extra));
          });
}

bool CommandContext::RefuseInsideCooldown() {
  const ActionOutcome cooling = session_->CheckCooldown();
  // A true return means the context has already finished, so the caller must not go on to send
  // anything.
  if (cooling.ok()) return false;
  FinishAction(cooling);
  return true;
}

void CommandContext::RunAction(const std::function<void(ServerSession::Done done)>& action,
                               CommandOutcome extra) {
  // Interrupts are armed before the action starts, so Ctrl+C during its call sets the session's
  // cancel flag.
  CancelOnInterrupt(session_->cancel_flag());
  // action_extra_ is set before the call so that an actionFinished emitted during the call still
  // finds it.
  action_extra_ = std::move(extra);
  // The empty Done is passed because the outcome arrives through the actionFinished signal
  // connected in the constructor.
  action({});
}

void CommandContext::FinishAction(const ActionOutcome& action, CommandOutcome extra) {
  CommandOutcome outcome = std::move(extra);
  // Success gives 0; otherwise a Ctrl+C or SIGTERM since arming gives 130, and any other failure
  // gives 1.
  outcome.exit_code = action.ok() ? kExitOk : Interrupted() ? kExitInterrupted : kExitFailed;
  outcome.message = ShowAction(action);
  outcome.data.insert(QStringLiteral("result"), ActionResultName(action.result));
  outcome.data.insert(QStringLiteral("may_have_acted"), action.may_have_acted());
  if (action.result == ActionResult::kCoolingDown)
    outcome.data.insert(QStringLiteral("seconds_left"), action.seconds_left);
  Finish(outcome);
}

bool CommandContext::Confirm(const QString& warning) const {
  if (request_.assume_yes) return true;
  // Piped input is never taken as consent: without --yes and a terminal the answer is no.
  if (!StdinIsTerminal()) return false;
  std::string answer;
  if (!ReadTerminalLine(warning + QStringLiteral(" [y/N] "), true, &answer)) return false;
  const QString text = QString::fromStdString(answer).trimmed().toLower();
  // The answer is trimmed and lower-cased, so " YES " passes while an empty line or "yep" is taken
  // as no.
  return text == QLatin1String("y") || text == QLatin1String("yes");
}

void CommandContext::Finish(CommandOutcome outcome) {
  // Only the first outcome is printed; later calls are ignored, so a late reply cannot print a
  // second result.
  if (finished_) return;
  finished_ = true;
  exit_code_ = outcome.exit_code;
  // Top-level verbs have an empty group; for the others the name becomes, for example, "config
  // push".
  QString name = QString::fromLatin1(command().verb);
  if (command().group[0] != '\0')
    name = QString::fromLatin1(command().group) + QLatin1Char(' ') + name;
  PrintOutcome(name, outcome, json());
  QCoreApplication::exit(exit_code_);
}

QString Text(const char* id) { return EnglishText(QString::fromLatin1(id)); }

QString Show(const UserMessage& message) {
  return message.Resolve([](const QString& id) { return EnglishText(id); });
}

CommandOutcome Outcome(int exit_code, const QString& message) {
  CommandOutcome outcome;
  outcome.exit_code = exit_code;
  outcome.message = message;
  return outcome;
}

void PrintStillWaiting() { WriteLine(stderr, Text(text_ids::kWaitingForAnswer)); }

QString ShowAction(const ActionOutcome& outcome) {
  // The message is resolved to English; each non-empty detail not already in the list is added as
  // plain text.
  QStringList lines{Show(outcome.message)};
  for (const QString& detail : outcome.details)
    if (!detail.isEmpty() && !lines.contains(detail)) lines << PlainText(detail);
  return lines.join(QLatin1Char('\n'));
}

void CancelOnInterrupt(std::shared_ptr<std::atomic<bool>> flag) {
  interrupt_flag_owner = std::move(flag);
  // Each call replaces the previous flag and installs the handler again.
  interrupt_flag.store(interrupt_flag_owner.get());
  HandleInterrupts(&OnInterrupt);
}

bool Interrupted() { return interrupted.load(); }

QString PlainText(const QString& text) {
  QString plain = text;
  for (QChar& c : plain) {
    const char16_t code = c.unicode();
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) c = QChar(0xFFFD);
  }
  return plain;
}

bool StdinIsTerminal() { return quillet::StdinIsTerminal(); }

bool ReadSecretLine(const QString& prompt, QString* value) {
  const bool terminal = StdinIsTerminal();
  std::string line;
  // Piped input gets no prompt, since no one reads it.
  if (!ReadTerminalLine(terminal ? prompt : QString(), false, &line)) return false;
  // Input piped with CRLF line ends leaves "pw\r" after getline; the \r is dropped to give "pw".
  if (!terminal && !line.empty() && line.back() == '\r') line.pop_back();
  *value = QString::fromStdString(line);
  return true;
}

bool ReadSerial(QString* serial, QString* error) {
  QString value;
  // A set but empty QUILLET_SERIAL still wins over the prompt and then fails CheckSerial as empty.
  if (qEnvironmentVariableIsSet("QUILLET_SERIAL")) {
    value = qEnvironmentVariable("QUILLET_SERIAL");
  } else if (StdinIsTerminal()) {
    std::string line;
    if (!ReadTerminalLine(EnglishText(QStringLiteral("res_input_serial")) + QStringLiteral(" "),
                          false, &line)) {
      *error = QStringLiteral("No serial was entered.");
      return false;
    }
    value = QString::fromStdString(line);
  } else {
    *error = QStringLiteral(
        "The serial is read from QUILLET_SERIAL, the serial remembered with login --remember or "
        "a terminal prompt; none is available.");
    return false;
  }
  // The checks apply alike to the environment and to the prompt.
  if (!CheckSerial(value, error)) return false;
  *serial = value;
  return true;
}

bool CheckSerial(const QString& value, QString* error) {
  if (value.isEmpty()) {
    *error = EnglishText(QStringLiteral("res_input_serial"));
    return false;
  }
  // The window's field holds one line of at most 200 characters.
  if (value.size() > 200) {
    *error = QStringLiteral("The serial is longer than 200 characters.");
    return false;
  }
  for (QChar c : value) {
    // Only C0 controls and DEL are refused here; unlike PlainText, the C1 range passes.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
      *error = QStringLiteral("The serial holds a control character.");
      return false;
    }
  }
  return true;
}

void PrintOutcome(const QString& command_name, const CommandOutcome& outcome, bool json) {
  if (json) {
    QJsonObject object = outcome.data;
    // These four fields are inserted after the command's data, so they replace any data field with
    // the same name.
    object.insert(QStringLiteral("command"), command_name);
    object.insert(QStringLiteral("ok"), outcome.exit_code == kExitOk);
    object.insert(QStringLiteral("exit_code"), outcome.exit_code);
    object.insert(QStringLiteral("message"), outcome.message);
    WriteLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    return;
  }
  // Lines always go to stdout, even when the command failed.
  for (const QString& line : outcome.lines) WriteLine(stdout, line);
  // Only a null message is skipped; an empty one still prints an empty line.
  if (outcome.message.isNull()) return;
  // The message goes to stdout only on success and when it is not a note, so a failure with exit 1
  // writes it to stderr.
  const bool to_stdout = outcome.exit_code == kExitOk && !outcome.message_is_note;
  WriteLine(to_stdout ? stdout : stderr, outcome.message);
}

}  // namespace quillet::cli
