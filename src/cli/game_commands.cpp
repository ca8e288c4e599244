// quillet-cli's game link commands: "game link HOST[:PORT]" checks the game server's REST API with
// the AdminPassword and keeps the address (never the password), "game unlink" removes it, and
// "players" lists who is online. None calls the supplier. Main thread; the game calls run on the
// blocking pool and answer here.
#include "base/command_line.h"
#include "cli/command_table.h"
#include "cli/game_link_access.h"
#include "game/game_link.h"

#include <QJsonArray>

namespace quillet::cli {
namespace {

// Provides three commands that talk only to the game server's REST API and never need the serial:
// link an address, remove the stored link, and list who is online. Linking parses HOST[:PORT],
// refuses a host classed as internet unless --allow-internet is given, gets the AdminPassword, and
// calls "info" on the blocking pool. It stores only the address, and only when the reply looks
// like the game's API. Listing players builds a client from the stored link and turns each player
// into a text line and a JSON object. Each path ends in one Finish call, made either directly or
// inside the reply callback.
void RunLink(CommandContext* context) {
  GameAddress address;
  QString why;
  // When the argument names no port, the port from the local settings file is used.
  const int default_port = LocalRestApiPort(context->session().local_settings_file());
  // first() is reached only after the table's argument check, which requires exactly one argument
  // here. A parse failure ends with the usage exit code and ParseGameAddress's reason.
  if (!ParseGameAddress(context->arguments().first(), default_port, &address, &why))
    return context->Finish(Outcome(kExitUsage, why));
  QStringList notes;
  // A host that ReachOf does not class as kInternet goes on with no warning and no switch.
  if (ReachOf(address.host) == AddressReach::kInternet) {
    const QString warning =
        QStringLiteral(
            "%1 is neither this computer nor a private network: the game's REST API is plain HTTP, "
            "so the AdminPassword would cross the internet in clear, and the game's makers advise "
            "against opening the API to the internet.")
            .arg(PlainText(address.host));
    // Without the switch nothing is linked and the exit is kExitFailed, not a usage error. With
    // the switch, the same warning is kept for the success output.
    if (!CommandLine::ForCurrentProcess().HasSwitch(QStringLiteral("allow-internet")))
      return context->Finish(Outcome(
          kExitFailed, warning + QStringLiteral(" Nothing was linked; add --allow-internet to "
                                                "link it anyway.")));
    notes << QStringLiteral("Warning: ") + warning;
  }
  // The password is asked for only after the address has passed its checks, so a bad or refused
  // address never prompts.
  const QString password = GamePassword(context);
  if (password.isEmpty())
    return context->Finish(Outcome(
        kExitFailed, QStringLiteral("No AdminPassword: it is not in the local settings file and "
                                    "none was typed. Nothing was linked.")));
  // The client is captured by copy into the worker lambda, so the pool thread uses its own copy.
  const GameClient client(address, password);
  RunGameCall(
      context, [client] { return client.Get(QStringLiteral("info")); },
      [context, address, notes](const GameReply& reply) {
        // This copy lets the verdict be overridden without touching the const reply.
        GameReply judged = reply;
        const GameInfo info = ParseGameInfo(reply.json);
        // A successful reply whose JSON gives neither a version nor a server name is judged not to
        // be the game's API. This keeps some other web service on that port from being linked.
        if (reply.ok() && info.version.isEmpty() && info.server_name.isEmpty())
          judged.verdict = GameVerdict::kNotGameApi;
        if (!judged.ok())
          return context->Finish(Outcome(kExitFailed, GameVerdictText(judged, address) +
                                                          QStringLiteral(" Nothing was linked.")));
        QString error;
        // The link is saved only after a good reply, and the file holds the address alone.
        if (!SaveGameLink(GameLinkPath(), address, &error))
          return context->Finish(
              Outcome(kExitFailed, QStringLiteral("The link could not be kept: %1").arg(error)));
        // A missing version prints as "unknown"; the server name goes through PlainText even when
        // it is empty.
        CommandOutcome outcome = Outcome(
            kExitOk,
            QStringLiteral("Linked to the game server \"%1\" (version %2) at %3.")
                .arg(PlainText(info.server_name),
                     info.version.isEmpty() ? QStringLiteral("unknown") : PlainText(info.version),
                     address.ToText()));
        // lines holds the internet warning when --allow-internet was used, and is empty otherwise.
        outcome.lines = notes;
        outcome.data.insert(QStringLiteral("host"), address.host);
        outcome.data.insert(QStringLiteral("port"), address.port);
        outcome.data.insert(QStringLiteral("version"), info.version);
        context->Finish(outcome);
      });
}

// existed tells whether a link was there, so a second unlink still succeeds but reports "No game
// link was set."
void RunUnlink(CommandContext* context) {
  bool existed = false;
  if (!RemoveGameLink(GameLinkPath(), &existed))
    return context->Finish(
        Outcome(kExitFailed, QStringLiteral("The game link could not be removed.")));
  context->Finish(Outcome(kExitOk, existed ? QStringLiteral("The game link was removed.")
                                           : QStringLiteral("No game link was set.")));
}

// For example, name "Ann", level 12, platform "pc" and ping 43.6 give "Ann  level 12  pc  ping 44
// ms". An unknown level or ping shows "?", and a player still loading shows neither.
QString PlayerLine(const GamePlayer& player) {
  const QString name =
      player.name.isEmpty() ? QStringLiteral("(no name yet)") : PlainText(player.name);
  if (player.loading)
    return QStringLiteral("%1  joining (still loading)  %2").arg(name, player.platform);
  return QStringLiteral("%1  level %2  %3  ping %4")
      .arg(name, player.level ? QString::number(*player.level) : QStringLiteral("?"),
           player.platform,
           player.ping ? QStringLiteral("%1 ms").arg(qRound(*player.ping)) : QStringLiteral("?"));
}

void RunPlayers(CommandContext* context) {
  QString why;
  const std::optional<GameClient> client = LinkedGameClient(context, &why);
  if (!client) return context->Finish(Outcome(kExitFailed, why));
  // This copy is captured by the reply callback so that error text can name call.address().
  const GameClient call = *client;
  RunGameCall(
      context, [call] { return call.Get(QStringLiteral("players")); },
      [context, call](const GameReply& reply) {
        if (!reply.ok())
          return context->Finish(Outcome(kExitFailed, GameVerdictText(reply, call.address())));
        const QList<GamePlayer> players = ParseGamePlayers(reply.json);
        CommandOutcome outcome;
        QJsonArray list;
        for (const GamePlayer& player : players) {
          outcome.lines << PlayerLine(player);
          QJsonObject json{{QStringLiteral("name"), player.name},
                           {QStringLiteral("user_id"), player.user_id},
                           {QStringLiteral("platform"), player.platform},
                           {QStringLiteral("loading"), player.loading}};
          // Unknown level or ping leaves the key out rather than writing null.
          if (player.level) json.insert(QStringLiteral("level"), *player.level);
          if (player.ping) json.insert(QStringLiteral("ping"), *player.ping);
          list.append(json);
        }
        // With nobody online the message says so, and data still carries an empty "players" array.
        if (players.isEmpty()) outcome.message = QStringLiteral("nobody online");
        outcome.data.insert(QStringLiteral("players"), list);
        context->Finish(outcome);
      });
}

}  // namespace

// "players" has an empty group, so FindCommand matches it as one word.
QList<CliCommand> GameCommands() {
  QList<CliCommand> commands = {
      {"game", "link", "HOST[:PORT] [--allow-internet]", 1, std::nullopt,
       "check the game server's REST API (AdminPassword from the local settings file, else "
       "typed) and keep its address",
       &RunLink},
      {"game", "unlink", "", 0, std::nullopt, "forget the game server's address", &RunUnlink},
      {"", "players", "", 0, std::nullopt,
       "who is online on the linked game server: name, level, platform, ping", &RunPlayers},
  };
  // All three are marked as not needing the serial, so the starter sets up only local state and
  // never asks for it.
  for (CliCommand& command : commands) command.needs_serial = false;
  return commands;
}

}  // namespace quillet::cli
