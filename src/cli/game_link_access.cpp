// How quillet-cli's commands reach the game link; see game_link_access.h. Main thread.
#include "cli/game_link_access.h"

#include "base/command_line.h"
#include "game/game_link.h"

#include <memory>

#include <cstdio>

namespace quillet::cli {

// Lets commands use the game link. It gets a password from the local settings file's AdminPassword
// or else from a prompt, and builds a client from the stored address plus that password. It also
// renders status readings as text and JSON, writes progress notes to standard error, and, with
// --save-first, saves the world through the link before a supplier action. LinkedGameClient relies
// on GamePassword, and RunActionSavedFirst relies on LinkedGameClient, so a missing link or
// password stops the action before anything is sent.
QString GamePassword(CommandContext* context) {
  const QString local = LocalAdminPassword(context->session().local_settings_file());
  // The local setting wins; the prompt is used only when it is empty.
  if (!local.isEmpty()) return local;
  QString typed;
  // A failed read returns an empty string, which every caller treats as no password.
  if (!ReadSecretLine(QStringLiteral("The game server's AdminPassword: "), &typed)) return {};
  return typed;
}

std::optional<GameClient> LinkedGameClient(CommandContext* context, QString* why) {
  // The link is checked before the password, so a missing link never prompts.
  const std::optional<GameAddress> address = LoadGameLink(GameLinkPath());
  if (!address) {
    *why = QStringLiteral("No game link is set (quillet-cli game link HOST[:PORT]).");
    return std::nullopt;
  }
  const QString password = GamePassword(context);
  if (password.isEmpty()) {
    *why = QStringLiteral(
        "No AdminPassword: it is not in the local settings file and none was "
        "typed.");
    return std::nullopt;
  }
  return GameClient(*address, password);
}

QStringList GameStatusLines(const GameInfo& info, const GameMetrics& metrics) {
  auto or_unknown = [](bool known, const QString& value) {
    return known ? value : QStringLiteral("unknown");
  };
  // For example, 3 players of 32 give "3/32", and an unknown maximum gives "3/?". Unknown players
  // give "unknown" even when the maximum is known.
  QString players = QStringLiteral("unknown");
  if (metrics.players)
    players =
        QStringLiteral("%1/%2")
            .arg(*metrics.players)
            .arg(metrics.max_players ? QString::number(*metrics.max_players) : QStringLiteral("?"));
  QString uptime = QStringLiteral("unknown");
  if (metrics.uptime_seconds) {
    const qint64 s = *metrics.uptime_seconds;
    // For example, 7500 s gives 2 h 5 min; leftover seconds are dropped.
    uptime = QStringLiteral("%1 h %2 min").arg(s / 3600).arg((s % 3600) / 60);
  }
  return {
      QStringLiteral("Game version: %1")
          .arg(or_unknown(!info.version.isEmpty(), PlainText(info.version))),
      QStringLiteral("Players: %1").arg(players),
      QStringLiteral("Server fps: %1")
          .arg(or_unknown(metrics.fps.has_value(),
                          QString::number(metrics.fps.value_or(0), 'f', 0))),
      QStringLiteral("Uptime: %1").arg(uptime),
      QStringLiteral("In-game day: %1")
          .arg(or_unknown(metrics.days.has_value(), QString::number(metrics.days.value_or(0))))};
}

QJsonObject GameStatusJson(const GameInfo& info, const GameMetrics& metrics) {
  // Only known values get a key, and "linked" is always true.
  QJsonObject json{{QStringLiteral("linked"), true}};
  if (!info.version.isEmpty()) json.insert(QStringLiteral("version"), info.version);
  if (metrics.players) json.insert(QStringLiteral("players"), *metrics.players);
  if (metrics.max_players) json.insert(QStringLiteral("max_players"), *metrics.max_players);
  if (metrics.fps) json.insert(QStringLiteral("fps"), *metrics.fps);
  if (metrics.uptime_seconds)
    json.insert(QStringLiteral("uptime_seconds"), *metrics.uptime_seconds);
  if (metrics.days) json.insert(QStringLiteral("days"), *metrics.days);
  return json;
}

void PrintNote(const QString& line) {
  // The text is cleaned with PlainText, ends with a newline, and is flushed so the note shows
  // before later output.
  const QByteArray bytes = PlainText(line).toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

void RunActionSavedFirst(CommandContext* context, SupplierAction action, CommandOutcome extra) {
  // Without --save-first this is plain RunAction, with no link or password needed.
  if (!CommandLine::ForCurrentProcess().HasSwitch(QStringLiteral("save-first")))
    return context->RunAction(action, std::move(extra));
  QString why;
  const std::optional<GameClient> client = LinkedGameClient(context, &why);
  if (!client)
    return context->FinishAction(ActionOutcome::Refused(
        UserMessage::FromServer(QStringLiteral("--save-first needs the game link: ") + why +
                                QStringLiteral(" Nothing was sent."))));
  context->RunAction(
      [context, game = *client, action = std::move(action)](ServerSession::Done done) {
        // Shared by both callbacks: it turns true once the save has succeeded and the action has
        // been started.
        auto sent = std::make_shared<bool>(false);
        SaveFirstThen(
            context, game,
            [action, sent](ServerSession::Done after) {
              PrintNote(QStringLiteral("The world was saved."));
              *sent = true;
              action(std::move(after));
            },
            [context, done, sent](const ActionOutcome& outcome) {
              // The session announces what the action came to; a failed save is told here.
              if (!*sent) return context->FinishAction(outcome);
              // Once the action was started, its outcome goes to the session's done callback, if
              // there is one.
              if (done) done(outcome);
            });
      },
      std::move(extra));
}

}  // namespace quillet::cli
