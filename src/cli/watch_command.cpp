/*
 * Runs the status --watch loop. RunWatch checks the switches, builds a LoadWatcher and starts its
 * first Check. Each Check reads the memory load through the session and, with a usable game link,
 * the online players. OnReading feeds the reading to a LoadWatch, prints changes and, when a
 * restart falls due, either reports the cooldown or restarts (plain or warned); ScheduleNext then
 * arms a single-shot timer for the next Check. A separate 100 ms poll watches the shared
 * interrupted flag and ends the watch through Stop, which first waits for a running restart's
 * answer.
 */
#include "cli/watch_command.h"

#include "base/ostler_thread.h"
#include "cli/cli_notifier.h"
#include "cli/game_link_access.h"
#include "cli/switch_values.h"
#include "cli/warned_restart_switches.h"
#include "game/game_link.h"
#include "game/game_status.h"
#include "service/load_watch.h"
#include "service/server_load.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace quillet::cli {
namespace {

constexpr int kDefaultIntervalSeconds = 60;
// One day is the longest --interval accepted.
constexpr int kMaxIntervalSeconds = 24 * 60 * 60;
// How often the watch looks whether Ctrl+C was pressed.
constexpr int kInterruptPollMs = 100;

void PrintLine(const QString& text) {
  // Each line is flushed at once, so it appears as it happens even when output goes to a pipe or a
  // file.
  const QByteArray bytes = text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

// The watch, living on the main thread as a child of the command's context.
class LoadWatcher : public QObject {
 public:
  LoadWatcher(CommandContext* context, int interval_seconds, std::optional<int> restart_above,
              std::optional<WarnedRestartPlan> warned)
      : QObject(context),
        context_(context),
        watch_(restart_above),
        restart_above_(restart_above),
        warned_(std::move(warned)),
        interrupted_(std::make_shared<std::atomic<bool>>(false)),
        notifier_(UnattendedNotifier(context, ActionSource::kWatch)) {
    // The timer is single-shot and is armed only after a reading is handled, so checks never
    // overlap, however slow the answer is.
    next_check_.setSingleShot(true);
    next_check_.setInterval(interval_seconds * 1000);
    connect(&next_check_, &QTimer::timeout, this, [this] { Check(); });
    interrupt_poll_.setInterval(kInterruptPollMs);
    connect(&interrupt_poll_, &QTimer::timeout, this, [this] {
      if (!interrupted_->load()) return;
      // A warned restart's countdown or wait is cancelled (announced to the players); once the
      // supplier's restart is out, its answer is awaited.
      if (warned_restart_ && !warned_restart_->restarting())
        context_->session().cancel_flag()->store(true);
      // Stop returns at once while a restart runs. The poll keeps firing and calls it again, and
      // the restart's own answer also calls Stop once the flag is set.
      Stop();
    });
    CancelOnInterrupt(interrupted_);
    interrupt_poll_.start();
    // The game client is made once. If a set link cannot be used, this is told once and only the
    // load is watched.
    if (QFile::exists(GameLinkPath())) {
      game_ = LinkedGameClient(context, &game_why_);
      if (!game_)
        PrintEvent(QStringLiteral("Joins and leaves cannot be shown: ") + game_why_, false);
    }
  }

  void Check() {
    context_->session().ReadLoad(BindWeak(this, [this](const ActionOutcome& outcome, int percent) {
      // Told once a watch: the serial stays refused until the owner logs in with a new one.
      if (outcome.serial_refused && !told_serial_refused_) {
        told_serial_refused_ = true;
        notifier_->Post(SerialRefusedEvent(QStringLiteral("load reading"), notifier_->show()));
      }
      // A failed reading, or a value IsMemoryPercent rejects, becomes no reading, which still goes
      // through LoadWatch.
      OnReading(outcome.ok() && IsMemoryPercent(percent) ? std::optional<int>(percent)
                                                         : std::nullopt);
    }));
    // Players are read alongside the load; only the load's answer arms the next check.
    CheckPlayers();
  }

 private:
  void OnReading(std::optional<int> percent) {
    const LoadWatch::Step step = watch_.Next(percent);
    if (step.changed) PrintReading(percent);
    if (step.restart_due) {
      // The watch starts over whether or not the cooldown lets the restart run.
      watch_.StartOver();
      const QString why = QStringLiteral("The load stayed above %1% for %2 checks.")
                              .arg(*restart_above_)
                              .arg(LoadWatch::kChecksAboveBeforeRestart);
      // While a cooldown still runs, the event is printed and posted and the watch goes on; no
      // restart is tried.
      const ActionOutcome cooling = context_->session().CheckCooldown();
      if (!cooling.ok()) {
        // Newlines become spaces, so the event stays one line in both text and JSON output.
        const QString then = ShowAction(cooling).replace(u'\n', u' ');
        PrintEvent(why + QLatin1Char(' ') + then, false);
        notifier_->Post(LoadHighEvent(*restart_above_, LoadWatch::kChecksAboveBeforeRestart, then,
                                      notifier_->show()));
      } else {
        PrintEvent(why + QStringLiteral(" Restarting the server."), false);
        notifier_->Post(LoadHighEvent(*restart_above_, LoadWatch::kChecksAboveBeforeRestart,
                                      QStringLiteral("Restarting the server."), notifier_->show()));
        // Returns without ScheduleNext: the restart's answer arms the next check.
        return Restart();
      }
    }
    ScheduleNext();
  }

  // With the game link: who joined and who left since the last reading, by user id.
  void CheckPlayers() {
    if (!game_) return;
    const GameClient game = *game_;
    RunGameCall(
        this, [game] { return game.Get(QStringLiteral("players")); },
        [this, game](const GameReply& reply) {
          if (!reply.ok()) {
            // The failure is printed only when players were readable before, so a lasting outage
            // gives one line, not one per check.
            if (players_readable_)
              PrintEvent(QStringLiteral("Who is online cannot be read: ") +
                             GameVerdictText(reply, game.address()),
                         false);
            players_readable_ = false;
            return;
          }
          const QList<GamePlayer> players = ParseGamePlayers(reply.json);
          // The first list read is printed whole, and below it is compared with itself rather than
          // with an empty list, so its players are not reported as joining.
          if (!players_) {
            QStringList names;
            for (const GamePlayer& player : players) names << PlayerName(player);
            PrintEvent(players.isEmpty() ? QStringLiteral("Nobody online.")
                                         : QStringLiteral("Online: %1").arg(names.join(", ")),
                       false);
          }
          for (const PlayerChange& change : PlayerChanges(players_.value_or(players), players)) {
            PrintEvent(QStringLiteral("%1 %2").arg(
                           PlayerName(change.player),
                           change.joined ? QStringLiteral("joined") : QStringLiteral("left")),
                       false);
            notifier_->Post(
                PlayerEvent(PlayerName(change.player), change.joined, notifier_->show()));
          }
          players_ = players;
          players_readable_ = true;
        });
  }

  // "Ann (steam_7656...)", or for a player still loading without a name "a player still loading
  // (ps5_0042)".
  static QString PlayerName(const GamePlayer& player) {
    const QString name =
        player.name.isEmpty() ? QStringLiteral("a player still loading") : PlainText(player.name);
    return QStringLiteral("%1 (%2)").arg(name, PlainText(player.user_id));
  }

  void Restart() {
    // Set before the restart starts, so Stop waits for its answer.
    restarting_ = true;
    const auto restarted = BindWeak(this, [this](const ActionOutcome& outcome) {
      restarting_ = false;
      // It is deleted later rather than now, and the pointer is cleared so the interrupt poll no
      // longer cancels through it.
      if (warned_restart_) warned_restart_->deleteLater();
      warned_restart_ = nullptr;
      PrintEvent(ShowAction(outcome).replace(u'\n', u' '), outcome.ok());
      // A cancelled restart is not counted in restarts.
      if (outcome.result != ActionResult::kCancelled) ++restarts_;
      if (interrupted_->load()) return Stop();
      ScheduleNext();
    });
    // Without --countdown or --when-empty, the session restarts at once.
    if (!warned_) return context_->session().Restart(restarted);
    // With --countdown or --when-empty: the same warned restart as the restart command's.
    warned_restart_ = MakeWarnedRestart(context_, game_, game_why_, *warned_, this,
                                        [this](const QString& line) { PrintEvent(line, false); });
    warned_restart_->Start(restarted);
  }

  void ScheduleNext() {
    // An interrupt seen here ends the watch instead of arming another check.
    if (interrupted_->load()) return Stop();
    next_check_.start();
  }

  void Stop() {
    if (restarting_) return;  // the restart's answer is awaited first
    next_check_.stop();
    interrupt_poll_.stop();
    CommandOutcome outcome = Outcome(kExitOk, QStringLiteral("Watch ended."));
    outcome.message_is_note = true;
    outcome.data.insert(QStringLiteral("restarts"), restarts_);
    context_->Finish(outcome);
  }

  QString Now() const {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }

  void PrintReading(std::optional<int> percent) {
    const ServerLoad load = ServerLoadFor(percent.value_or(kMissingMemoryPercent));
    // Text mode prints a timestamped line; JSON mode prints one compact object per line.
    if (!context_->json()) return PrintLine(Now() + QStringLiteral("  ") + Show(load.message));
    QJsonObject object{{QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                       {QStringLiteral("load_level"), load.level},
                       {QStringLiteral("message"), Show(load.message)}};
    // memory_percent is present only when a reading was obtained; a missing reading still prints
    // its load level.
    if (percent) object.insert(QStringLiteral("memory_percent"), *percent);
    PrintLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
  }

  void PrintEvent(const QString& text, bool restarted) {
    if (!context_->json()) return PrintLine(Now() + QStringLiteral("  ") + text);
    const QJsonObject object{
        {QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate)},
        {QStringLiteral("event"), text},
        {QStringLiteral("restarted"), restarted}};
    PrintLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
  }

  CommandContext* context_;
  LoadWatch watch_;
  std::optional<int> restart_above_;
  std::optional<WarnedRestartPlan> warned_;  // with --countdown or --when-empty
  WarnedRestart* warned_restart_ = nullptr;  // while one runs
  // Set by the interrupt handling it is handed to, and read by the poll and before each step;
  // shared ownership keeps it alive as long as either side holds it.
  std::shared_ptr<std::atomic<bool>> interrupted_;
  QTimer next_check_;
  QTimer interrupt_poll_;
  Notifier* notifier_;
  bool told_serial_refused_ = false;
  bool restarting_ = false;
  int restarts_ = 0;
  std::optional<GameClient> game_;
  QString game_why_;                          // why a set game link cannot be used
  std::optional<QList<GamePlayer>> players_;  // the last list read; none before the first
  // True at first, so the first failure is printed.
  bool players_readable_ = true;
};

// A whole number from `text` within [low, high], or nothing.
std::optional<int> NumberIn(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  // Non-numbers, "1.5" and out-of-range values all give nothing; for example, "0" with low 1 gives
  // nothing.
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

void RunWatch(CommandContext* context) {
  const auto usage = [context](const QString& why) { context->Finish(Outcome(kExitUsage, why)); };
  const SwitchValues values =
      ReadSwitchValues(QStringList{QStringLiteral("interval"), QStringLiteral("restart-above")} +
                       WarnedRestartValueSwitches());
  // A switch given twice or without a value is a usage error before anything else is checked.
  if (!values.error.isEmpty()) return usage(values.error);
  if (!OnlySwitchValues(context->arguments(), values))
    return usage(
        StrayArgumentText(StrayArgument(context->arguments(), values)) +
        QStringLiteral(" Usage: status --watch [--interval SECONDS] "
                       "[--restart-above PERCENT --yes [--countdown 10m] [--when-empty]]"));
  int interval = kDefaultIntervalSeconds;
  if (values.Has(QStringLiteral("interval"))) {
    const auto parsed = NumberIn(values.Value(QStringLiteral("interval")), 1, kMaxIntervalSeconds);
    if (!parsed)
      return usage(
          QStringLiteral("--interval takes whole seconds from 1 to %1.").arg(kMaxIntervalSeconds));
    interval = *parsed;
  }
  std::optional<int> restart_above;
  if (values.Has(QStringLiteral("restart-above"))) {
    restart_above = NumberIn(values.Value(QStringLiteral("restart-above")), 1, 99);
    if (!restart_above)
      return usage(QStringLiteral("--restart-above takes a percentage from 1 to 99."));
    if (!context->assume_yes())
      return usage(QStringLiteral(
          "--restart-above restarts the server without asking; pass --yes as well."));
  }
  std::optional<WarnedRestartPlan> warned;
  if (WarnedRestartAsked()) {
    // The warned switches only shape a load-driven restart, so without --restart-above they are
    // refused rather than ignored.
    if (!restart_above)
      return usage(QStringLiteral(
          "--countdown, --message, --when-empty and --max-wait belong to --restart-above."));
    WarnedRestartPlan plan;
    QString why;
    if (!ReadWarnedRestartPlan(values, &plan, &why)) return usage(why);
    warned = plan;
  }
  // The watcher is a child of the context, and it ends the command itself through Finish.
  auto* watcher = new LoadWatcher(context, interval, restart_above, std::move(warned));
  // The first check runs at once; later ones wait the interval after each reading is handled.
  watcher->Check();
}

}  // namespace quillet::cli
