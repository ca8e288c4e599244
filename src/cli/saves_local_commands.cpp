// quillet-cli's local save commands: find the dedicated-server saves on this disk, check a save
// folder before an upload, pack a save folder into the upload archive, and upload a save folder so
// that it replaces the server's save. Main thread; packing and sending run on the IO thread, whose
// progress goes to standard error; Ctrl+C stops them cleanly.
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "actions/save_folder_review.h"
#include "actions/server_session.h"
#include "base/command_line.h"
#include "base/ostler_thread.h"
#include "cli/command_table.h"
#include "cli/game_link_access.h"
#include "platform/console.h"
#include "saves/archive_output.h"
#include "saves/save_archive.h"
#include "saves/save_check.h"
#include "saves/save_detection.h"
#include "saves/save_search.h"
#include "saves/save_text_ids.h"
#include "saves/world_list.h"

namespace quillet::cli {
namespace {

// Text ids handed to Text(); they are used by NothingFoundText, ChooseUploadFolder and RunUpload.
constexpr char kNoSaveTitle[] = "res_no_save_title";
constexpr char kMultiSaveTitle[] = "res_multi_save_title";
constexpr char kNoAvatarWarning[] = "res_no_avatar_warning";
constexpr char kUploadConfirmText[] = "res_upload_confirm_text";

// One decimal place in binary megabytes. For example, 1572864 bytes gives "1.5 MiB".
QString MiB(qint64 bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) +
         QStringLiteral(" MiB");
}

// Writes "<phase> NN% (done of total)" to standard error whenever the whole percent changes; one
// line rewritten in place on a terminal, one line each otherwise. Called on the IO thread.
class ProgressPrinter {
 public:
  // Whether standard error is a terminal is checked once, here. The caller passes context->json()
  // as `quiet`, so --json suppresses Show but not Notice or Note.
  explicit ProgressPrinter(bool quiet) : quiet_(quiet), terminal_(StderrIsTerminal()) {}

  void Show(const char* phase, qint64 done, qint64 total) {
    if (quiet_) return;
    // Integer percent of done over total. For example, 3 of 8 bytes gives 37. A zero or negative
    // total counts as 100, so the division is never by zero.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    // `phase` is compared by address, not by text, so callers pass the same literal each time. An
    // unchanged phase and percent prints nothing.
    if (phase == phase_ && percent == percent_) return;
    // A new phase first ends the open terminal line, so the new phase starts on a fresh line
    // instead of overwriting the last figure of the old one.
    if (phase_ && phase != phase_) End();
    phase_ = phase;
    percent_ = percent;
    const QString line = QStringLiteral("%1 %2% (%3 of %4)")
                             .arg(QLatin1String(phase))
                             .arg(percent, 3)
                             .arg(MiB(done), MiB(total));
    // On a terminal, "\r" returns the cursor so the next Show overwrites this line. Elsewhere each
    // update is its own line.
    std::fprintf(stderr, "%s%s", line.toUtf8().constData(), terminal_ ? "\r" : "\n");
    std::fflush(stderr);
    line_open_ = terminal_;
  }

  // The still-waiting notice on a line of its own, also with --json (standard output keeps only
  // the JSON).
  void Notice() {
    // The open progress line is closed first so the notice does not land on top of it.
    End();
    PrintStillWaiting();
  }

  void Note(const QString& text) {
    End();
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
  }

  // Harmless to call repeatedly: a newline is written only while a terminal line is still open.
  void End() {
    if (line_open_) std::fputc('\n', stderr);
    line_open_ = false;
  }

 private:
  bool quiet_;
  bool terminal_;
  const char* phase_ = nullptr;
  int percent_ = -1;
  bool line_open_ = false;  // a terminal line rewritten in place that no newline has ended yet
};

// One object per searched place, in search order, with its path and whether it exists.
QJsonArray PlacesJson(const QList<SearchedPlace>& places) {
  QJsonArray array;
  for (const SearchedPlace& place : places)
    array.append(QJsonObject{{QStringLiteral("path"), place.path},
                             {QStringLiteral("present"), place.present}});
  return array;
}

// The title, then every place looked at, one a line, those where nothing is marked.
QString NothingFoundText(const QList<SearchedPlace>& places) {
  // The title line, then the searched-places heading, then each place indented by two spaces.
  // Absent places get the missing marker after a space.
  QStringList lines{Text(kNoSaveTitle), Text(text_ids::kSearchedPlaces)};
  for (const SearchedPlace& place : places) {
    lines << QStringLiteral("  ") + PlainText(place.path) +
                 (place.present ? QString()
                                : QLatin1Char(' ') + Text(text_ids::kSearchedPlaceMissing));
  }
  return lines.join(u'\n');
}

// `index` counts from 1, matching NumberedWorlds and --index. An invalid level time becomes an
// empty string rather than a null.
QJsonArray WorldsJson(const QList<FoundWorld>& worlds) {
  QJsonArray array;
  for (qsizetype i = 0; i < worlds.size(); ++i) {
    const FoundWorld& world = worlds[i];
    array.append(QJsonObject{
        {QStringLiteral("index"), static_cast<int>(i + 1)},
        {QStringLiteral("folder"), world.folder},
        {QStringLiteral("world_id"), world.world_id},
        {QStringLiteral("kind"), WorldKindText(world.kind)},
        {QStringLiteral("player_files"), world.player_files},
        {QStringLiteral("bytes"), world.bytes},
        {QStringLiteral("level_time"),
         world.level_time.isValid() ? world.level_time.toString(Qt::ISODate) : QString()},
        {QStringLiteral("steam_id"), world.steam_id}});
  }
  return array;
}

// Same order as `worlds`, so the "saves" and "worlds" data arrays line up entry for entry.
QStringList WorldFolders(const QList<FoundWorld>& worlds) {
  QStringList folders;
  for (const FoundWorld& world : worlds) folders << world.folder;
  return folders;
}

// "N. <world id>  <kind>  <n> player files  <size>  <time>  <folder>", newest first.
QStringList NumberedWorlds(const QList<FoundWorld>& worlds) {
  // Lines are numbered from 1 in the order given. This is the numbering that saves upload --index
  // resolves against.
  QStringList lines;
  for (qsizetype i = 0; i < worlds.size(); ++i) {
    lines << QStringLiteral("%1. %2  %3")
                 .arg(i + 1)
                 .arg(PlainText(WorldSummary(worlds[i])), PlainText(worlds[i].folder));
  }
  return lines;
}

// Finding no world sets kExitFailed and the nothing-found text, but the searched places are still
// returned in the data.
void RunDetect(CommandContext* context) {
  const SaveSearch search = SearchLocalSaves(DefaultHomeFolder(), UserSaveSearchFolders());
  const QList<FoundWorld> worlds = DescribeWorlds(search.saves);
  CommandOutcome outcome;
  outcome.lines = NumberedWorlds(worlds);
  outcome.data.insert(QStringLiteral("saves"), QJsonArray::fromStringList(WorldFolders(worlds)));
  outcome.data.insert(QStringLiteral("worlds"), WorldsJson(worlds));
  outcome.data.insert(QStringLiteral("searched"), PlacesJson(search.searched));
  if (worlds.isEmpty()) {
    outcome.exit_code = kExitFailed;
    outcome.message = NothingFoundText(search.searched);
  }
  context->Finish(outcome);
}

// --without-world-option and --without-backups.
PackFilter FilterFromSwitches() {
  // The switches are read from the whole process command line, not from the command's arguments.
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  PackFilter filter;
  filter.without_world_option = command_line.HasSwitch(QStringLiteral("without-world-option"));
  filter.without_backups = command_line.HasSwitch(QStringLiteral("without-backups"));
  return filter;
}

// The exit code follows can_upload(). File lines appear only for a readable folder, while warnings
// and every data field are always emitted.
void RunCheck(CommandContext* context) {
  const QString folder = context->arguments().value(0);
  const auto review = SaveFolderReview::Make(folder, FilterFromSwitches());
  const SaveCheckReport& report = review->check();
  const auto present = [](bool yes) {
    return yes ? QStringLiteral("present") : QStringLiteral("missing");
  };
  CommandOutcome outcome;
  outcome.exit_code = report.can_upload() ? kExitOk : kExitFailed;
  if (report.folder_readable) {
    // When --without-backups is set, backup/ is reported as 0 MiB, since it would not be uploaded.
    outcome.lines << QStringLiteral("Level.sav: ") + present(report.has_level)
                  << QStringLiteral("LevelMeta.sav: ") + present(report.has_level_meta)
                  << QStringLiteral("Players/: ") + present(report.has_players)
                  << QStringLiteral("Upload size: %1, of which backup/: %2")
                         .arg(MiB(report.total_bytes),
                              MiB(review->filter().without_backups ? 0 : report.backup_bytes));
    // Bytes the filter leaves out are listed only when there are some.
    if (report.saved_bytes > 0)
      outcome.lines << QStringLiteral("Left out: %1").arg(MiB(report.saved_bytes));
    if (review->offers_without_backups())
      outcome.lines << QStringLiteral(
                           "The game's backup/ folder is %1 of the upload; --without-backups "
                           "leaves it out.")
                           .arg(MiB(report.backup_bytes));
    if (review->offers_without_world_option())
      outcome.lines << QStringLiteral(
          "--without-world-option uploads the world without WorldOption.sav, so that the "
          "server's own world settings apply.");
  }
  for (const QString& warning : review->warnings())
    outcome.lines << QStringLiteral("Warning: ") + PlainText(warning);
  outcome.message = report.can_upload() ? QStringLiteral("The save folder can be uploaded.")
                                        : QStringLiteral("This folder cannot be uploaded: ") +
                                              PlainText(report.blocking_reason);
  outcome.data.insert(QStringLiteral("folder"), folder);
  outcome.data.insert(QStringLiteral("can_upload"), report.can_upload());
  outcome.data.insert(QStringLiteral("folder_readable"), report.folder_readable);
  outcome.data.insert(QStringLiteral("has_level"), report.has_level);
  outcome.data.insert(QStringLiteral("has_level_meta"), report.has_level_meta);
  outcome.data.insert(QStringLiteral("has_players"), report.has_players);
  outcome.data.insert(QStringLiteral("has_world_option"), report.has_world_option);
  outcome.data.insert(QStringLiteral("coop_world"), report.coop_world);
  outcome.data.insert(QStringLiteral("bad_headers"),
                      QJsonArray::fromStringList(report.bad_headers));
  outcome.data.insert(QStringLiteral("unrecognised"),
                      QJsonArray::fromStringList(report.unrecognised));
  outcome.data.insert(QStringLiteral("too_large"), QJsonArray::fromStringList(report.too_large));
  outcome.data.insert(QStringLiteral("total_bytes"), report.total_bytes);
  outcome.data.insert(QStringLiteral("backup_bytes"), report.backup_bytes);
  outcome.data.insert(QStringLiteral("world_option_bytes"), report.world_option_bytes);
  outcome.data.insert(QStringLiteral("saved_bytes"), report.saved_bytes);
  outcome.data.insert(QStringLiteral("running"), QJsonArray::fromStringList(review->running()));
  outcome.data.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(report.warnings));
  outcome.data.insert(QStringLiteral("blocking_reason"), report.blocking_reason);
  context->Finish(outcome);
}

// "FOLDER [-o FILE]"; false when the arguments do not have that form. `archive` stays empty
// without -o.
bool ParsePackArguments(const QStringList& arguments, QString* folder, QString* archive) {
  // Accepts exactly "FOLDER" or "FOLDER -o FILE" with a non-empty FILE. Two arguments, or "-o"
  // elsewhere, are refused.
  if (arguments.size() == 1) {
    *folder = arguments[0];
    return true;
  }
  if (arguments.size() == 3 && arguments[1] == QLatin1String("-o") && !arguments[2].isEmpty()) {
    *folder = arguments[0];
    *archive = arguments[2];
    return true;
  }
  return false;
}

// A reason ("the folder ... does not exist") as a sentence of its own; one that begins with a
// file's name keeps it as written.
QString Sentence(const QString& reason) {
  // Empty input is returned as is. The first word is capitalised only when it is all letters. For
  // example, "the folder x is gone" becomes "The folder x is gone.", while "Level.sav is missing"
  // keeps its case and gains only the full stop.
  if (reason.isEmpty()) return reason;
  const QString first_word = reason.section(QLatin1Char(' '), 0, 0);
  const bool plain_word =
      std::all_of(first_word.begin(), first_word.end(), [](QChar c) { return c.isLetter(); });
  QString text = plain_word ? reason.left(1).toUpper() + reason.mid(1) : reason;
  if (!text.endsWith(u'.') && !text.endsWith(u'!')) text += u'.';
  return text;
}

// "Compressed file failed!" and why.
CommandOutcome PackFailure(const QString& reason) {
  // The message carries the sentence form; the data keeps the reason exactly as given.
  CommandOutcome outcome =
      Outcome(kExitFailed, Text(text_ids::kZipFileFailed) + QLatin1Char(' ') + Sentence(reason));
  outcome.data.insert(QStringLiteral("reason"), reason);
  return outcome;
}

// Refuses, before anything is touched, an archive path that must not be written and a folder
// that is not a save; `chosen`: the path was given on the command line. False when refused (the
// command is finished).
bool CheckPackPaths(CommandContext* context, const QString& folder, const QString& archive,
                    bool chosen) {
  // Checked before anything is touched: writing there would change (or delete) the save itself.
  if (IsInsideSaveFolder(folder, archive)) {
    // The checks run in order: inside-the-save first, then the output path, then the folder. The
    // first failure finishes the command.
    context->Finish(Outcome(
        kExitUsage,
        QStringLiteral("The archive must not be written inside the save folder: ") + archive));
    return false;
  }
  // Only an absent path or a regular file that is not a link is written; a device, FIFO,
  // socket, folder or link is refused before packing.
  const ArchiveOutputCheck output = CheckArchiveOutput(archive);
  if (!output.ok) {
    // A path the user typed is a usage error. A refused default path is an ordinary failure.
    CommandOutcome outcome = Outcome(
        chosen ? kExitUsage : kExitFailed,
        QStringLiteral("The archive cannot be written there: ") + output.reason + QLatin1Char('.'));
    outcome.data.insert(QStringLiteral("reason"), output.reason);
    context->Finish(outcome);
    return false;
  }
  // Checked last, after both archive path checks have passed.
  if (!IsValidSaveFolder(folder)) {
    context->Finish(Outcome(kExitFailed, Text(text_ids::kAddSaveFailed)));
    return false;
  }
  return true;
}

// What the packing task hands back to the command.
struct PackJob {
  // Filled only by the packing task on the IO thread and read only in the reply, after the task
  // has ended.
  bool ok = false;
  QString error;
  PackStats stats;
};

// The command's outcome once packing ended: cancelled, failed, or the archive and its figures.
void FinishPack(CommandContext* context, const PackJob& job, const QString& archive,
                const std::atomic<bool>& cancel) {
  // A failed job with the cancel flag set is reported as interrupted. A job that completed despite
  // a late Ctrl+C is still reported as a success.
  if (!job.ok && cancel.load()) {
    return context->Finish(
        Outcome(kExitInterrupted, QStringLiteral("Cancelled; no archive was written.")));
  }
  if (!job.ok) return context->Finish(PackFailure(job.error));
  CommandOutcome outcome;
  outcome.lines << archive;
  outcome.data.insert(QStringLiteral("archive"), archive);
  outcome.data.insert(QStringLiteral("entries"), job.stats.entries);
  outcome.data.insert(QStringLiteral("skipped"), job.stats.skipped);
  outcome.data.insert(QStringLiteral("input_bytes"), job.stats.input_bytes);
  outcome.data.insert(QStringLiteral("archive_bytes"), job.stats.archive_bytes);
  outcome.data.insert(QStringLiteral("chunks"),
                      QJsonObject{{QStringLiteral("stored"), job.stats.stored_chunks},
                                  {QStringLiteral("fast"), job.stats.fast_chunks},
                                  {QStringLiteral("thorough"), job.stats.thorough_chunks}});
  outcome.data.insert(QStringLiteral("fast_engine"), job.stats.fast_engine);
  context->Finish(outcome);
}

// Validates the arguments and paths synchronously, then packs on the IO thread and finishes in
// FinishPack back on this thread.
void RunPack(CommandContext* context) {
  QString folder;
  QString archive;
  if (!ParsePackArguments(context->arguments(), &folder, &archive)) {
    return context->Finish(
        Outcome(kExitUsage, QStringLiteral("Usage: saves pack FOLDER [-o FILE]")));
  }
  const bool chosen = !archive.isEmpty();
  if (!chosen) {
    QString why;
    // Without -o, the archive goes to SaveArchivePath. An empty path ends with its reason before
    // any check runs.
    archive = SaveArchivePath(&why);
    if (archive.isEmpty()) return context->Finish(PackFailure(why));
  }
  if (!CheckPackPaths(context, folder, archive, chosen)) return;
  // The job, flag and printer are shared pointers because both the IO task and the reply hold
  // them.
  auto job = std::make_shared<PackJob>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // The same flag is passed to PackSaveFolder, which is how Ctrl+C reaches the packing.
  CancelOnInterrupt(cancel);
  auto printer = std::make_shared<ProgressPrinter>(context->json());
  const PackFilter filter = FilterFromSwitches();
  const bool posted = OstlerThread::PostTaskAndReply(
      OstlerThread::IO, QUILLET_FROM_HERE,
      [job, printer, folder, archive, cancel, filter] {
        // The progress callback runs on the IO thread and reaches the printer through the task's
        // own copy of the shared pointer.
        job->ok = PackSaveFolder(
            folder, archive,
            [&printer](qint64 done, qint64 total) { printer->Show("Packing", done, total); },
            &job->error, &job->stats, cancel.get(), filter);
        // Closes any open terminal line before the reply prints its outcome.
        printer->End();
      },
      BindWeak(context,
               [context, job, archive, cancel] { FinishPack(context, *job, archive, *cancel); }));
  // If the task was not posted, no reply will come, so the command is finished here.
  if (!posted) context->Finish(PackFailure(QStringLiteral("the packing thread is not running")));
}

// The folder to upload: the argument, the one save that detection finds (--auto), or entry N of
// saves detect's list (--index N, newest first).
bool ChooseUploadFolder(CommandContext* context, QString* folder) {
  // Exactly one of FOLDER, --auto or --index must be given. The --index number may come as the
  // switch value or as the lone argument, but not both.
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  const bool automatic = command_line.HasSwitch(QStringLiteral("auto"));
  const bool by_index = command_line.HasSwitch(QStringLiteral("index"));
  const QStringList& arguments = context->arguments();
  const auto usage = [context] {
    context->Finish(
        Outcome(kExitUsage, QStringLiteral("Usage: saves upload (FOLDER | --auto | --index N)")));
    return false;
  };
  int index = 0;
  if (by_index) {
    if (automatic) return usage();
    QString text = command_line.GetSwitchValueASCII(QStringLiteral("index"));
    // Usage error when both a value and an argument are given, or neither. For example, "--index
    // 2" passes, and so does "--index=2" with no argument.
    if (text.isEmpty() == arguments.isEmpty()) return usage();
    if (text.isEmpty()) text = arguments[0];
    bool ok = false;
    index = text.toInt(&ok);
    if (!ok || index < 1) return usage();
  } else if (automatic == !arguments.isEmpty()) {
    return usage();
  }
  if (!automatic && !by_index) {
    *folder = arguments[0];
    return true;
  }
  const SaveSearch search = SearchLocalSaves(DefaultHomeFolder(), UserSaveSearchFolders());
  const QList<FoundWorld> worlds = DescribeWorlds(search.saves);
  // An index past the end of the list falls through to the error below.
  if (by_index && index <= worlds.size()) {
    *folder = worlds[index - 1].folder;
    return true;
  }
  if (automatic && !search.only_save().isEmpty()) {
    *folder = search.only_save();
    return true;
  }
  CommandOutcome outcome;
  // An out-of-range --index is a usage error. A failed --auto reports either the nothing-found
  // text or the several-saves title. Both list the numbered worlds so the user can pick one.
  if (by_index) {
    outcome = Outcome(kExitUsage, QStringLiteral("There is no world numbered %1; saves detect "
                                                 "lists %2.")
                                      .arg(index)
                                      .arg(worlds.size()));
  } else {
    outcome = Outcome(kExitFailed,
                      worlds.isEmpty() ? NothingFoundText(search.searched) : Text(kMultiSaveTitle));
  }
  outcome.lines = NumberedWorlds(worlds);
  outcome.data.insert(QStringLiteral("saves"), QJsonArray::fromStringList(WorldFolders(worlds)));
  outcome.data.insert(QStringLiteral("worlds"), WorldsJson(worlds));
  outcome.data.insert(QStringLiteral("searched"), PlacesJson(search.searched));
  context->Finish(outcome);
  return false;
}

// The folder is chosen, then reviewed, then confirmed. Only then is anything sent.
void RunUpload(CommandContext* context) {
  QString folder;
  if (!ChooseUploadFolder(context, &folder)) return;
  // The review the upload goes by, told before the question: what stops it, and what looks wrong.
  const auto review = SaveFolderReview::Make(folder, FilterFromSwitches());
  // A folder that is not a save gets the review's own message. A save blocked for another reason
  // gets its blocking reason in both the text and the data.
  if (const std::optional<ActionOutcome> refused = review->refusal()) {
    if (!review->is_save_folder())
      return context->Finish(Outcome(kExitFailed, Show(refused->message)));
    const QString& reason = review->check().blocking_reason;
    CommandOutcome outcome = Outcome(
        kExitFailed, QStringLiteral("This folder cannot be uploaded: ") + PlainText(reason));
    outcome.data.insert(QStringLiteral("folder"), folder);
    outcome.data.insert(QStringLiteral("blocking_reason"), reason);
    return context->Finish(outcome);
  }
  // The question carries the folder, every warning and the left-out size, so the user confirms
  // exactly what will be sent.
  QString question = Text(kNoAvatarWarning) + QLatin1Char('\n') + Text(kUploadConfirmText) +
                     QStringLiteral("\nSave folder: ") + folder;
  for (const QString& warning : review->warnings())
    question += QStringLiteral("\nWarning: ") + PlainText(warning);
  if (review->check().saved_bytes > 0)
    question += QStringLiteral("\nLeft out: %1").arg(MiB(review->check().saved_bytes));
  // Declining exits with kExitFailed, and nothing has reached the server.
  if (!context->Confirm(question)) {
    return context->Finish(Outcome(kExitFailed, QStringLiteral("Cancelled; nothing was sent.")));
  }
  auto printer = std::make_shared<ProgressPrinter>(context->json());
  // `context` is the receiver, so the progress connection ends with the command.
  QObject::connect(&context->session(), &ServerSession::uploadProgress, context,
                   [printer](UploadPhase phase, qint64 done, qint64 total) {
                     if (phase == UploadPhase::kWaitingForAnswer) return printer->Notice();
                     if (phase == UploadPhase::kSent) {
                       // Once sent, the bar is forced to 100% before the waiting note, so the last
                       // printed figure is not stale.
                       printer->Show("Sending", total, total);
                       return printer->Note(Text("res_upload_sent_waiting"));
                     }
                     printer->Show(phase == UploadPhase::kPacking ? "Packing" : "Sending", done,
                                   total);
                   });
  // Extra data handed to RunActionSavedFirst with the action.
  CommandOutcome extra;
  extra.data.insert(QStringLiteral("folder"), folder);
  // The upload uses the same filter and review that the user was shown and confirmed.
  UploadRequest request(folder, review->filter());
  request.review = review;
  RunActionSavedFirst(
      context,
      [context, request, printer](ServerSession::Done done) {
        // Closes any open progress line before the outcome reaches `done`.
        context->session().Upload(request, [printer, done](const ActionOutcome& outcome) {
          printer->End();
          done(outcome);
        });
      },
      extra);
}

}  // namespace

// Detect, check and pack run without the serial. Upload keeps its default and is tagged
// ServerActionKind::kUpload.
QList<CliCommand> SavesLocalCommands() {
  CliCommand detect{"saves",
                    "detect",
                    "",
                    0,
                    std::nullopt,
                    "list the worlds found (dedicated server, and co-op where the game keeps "
                    "them), numbered newest first",
                    &RunDetect};
  detect.needs_serial = false;
  CliCommand check{"saves",
                   "check",
                   "FOLDER",
                   1,
                   std::nullopt,
                   "check a save folder before uploading it; --without-world-option and "
                   "--without-backups as for saves upload",
                   &RunCheck};
  check.needs_serial = false;
  CliCommand pack{"saves",
                  "pack",
                  "FOLDER [-o FILE]",
                  1,
                  std::nullopt,
                  "pack a save folder into the upload archive; --without-world-option and "
                  "--without-backups as for saves upload",
                  &RunPack};
  // Pack takes one to three arguments, so that "-o FILE" fits. Upload takes at most one, because
  // --auto and --index bring no argument of their own.
  pack.max_argument_count = 3;
  pack.needs_serial = false;
  CliCommand upload{"saves",
                    "upload",
                    "(FOLDER | --auto | --index N) [--save-first]",
                    0,
                    ServerActionKind::kUpload,
                    "replace the server's save with a local save folder (--index N: world N of "
                    "saves detect); --without-world-option and --without-backups leave those out",
                    &RunUpload};
  upload.max_argument_count = 1;
  return {detect, check, pack, upload};
}

}  // namespace quillet::cli
