// The window's game link; see game_link_state.h. UI thread.
#include "gui/features/game_link_state.h"

#include "actions/server_session.h"
#include "game/game_link.h"
#include "service/user_message.h"
#include "skin/language_table.h"

#include <memory>

namespace quillet {

GameLinkState::GameLinkState(ServerSession& session, QObject* parent)
    : QObject(parent), session_(session) {
  Load();
}

void GameLinkState::Load() {
  const std::optional<GameAddress> stored = LoadGameLink(GameLinkPath());
  // Two absent links count as the same, and two present ones are compared by their text form.
  const bool same = stored.has_value() == address_.has_value() &&
                    (!stored || stored->ToText() == address_->ToText());
  // An unchanged file changes nothing and emits nothing, so Load can be called as often as needed.
  if (same) return;
  address_ = stored;
  // A new generation makes a reading still in flight for the old address be dropped when it
  // answers.
  ++generation_;
  read_ = false;
  emit changed();
}

bool GameLinkState::local_password() const {
  return !LocalAdminPassword(session_.local_settings_file()).isEmpty();
}

int GameLinkState::default_port() const { return LocalRestApiPort(session_.local_settings_file()); }

QString GameLinkState::Password() const {
  const QString local = LocalAdminPassword(session_.local_settings_file());
  // The local AdminPassword wins; the typed one is used only when the settings file holds none.
  return local.isEmpty() ? typed_password_ : local;
}

std::optional<GameClient> GameLinkState::client() const {
  const QString password = Password();
  // Without an address or a password there is no client, so Refresh does nothing and working() is
  // false.
  if (!address_ || password.isEmpty()) return std::nullopt;
  return GameClient(*address_, password);
}

void GameLinkState::Link(const GameAddress& address, const QString& typed_password,
                         std::function<void(const QString& why)> done) {
  const QString local = LocalAdminPassword(session_.local_settings_file());
  const QString password = local.isEmpty() ? typed_password : local;
  // Answers at once, without a call to the game.
  if (password.isEmpty()) return done(QStringLiteral("no password"));
  const GameClient client(address, password);
  auto info = std::make_shared<GameInfo>();
  RunGameCall(
      this, [client, info] { return CheckGameLink(client, info.get()); },
      [this, address, typed_password, local, done = std::move(done)](const GameReply& reply) {
        if (!reply.ok()) return done(GameVerdictText(reply, address));
        QString error;
        // The address is written to the file before it is kept in memory. A failed write reports
        // its error and leaves the current link as it was.
        if (!SaveGameLink(GameLinkPath(), address, &error)) return done(error);
        address_ = address;
        // With a local password nothing typed is kept, so Password() reads the settings file each
        // time.
        typed_password_ = local.isEmpty() ? typed_password : QString();
        ++generation_;
        read_ = false;
        emit changed();
        done(QString());
        // Starts the first reading right after `done`, so the panel soon has figures.
        Refresh();
      });
}

bool GameLinkState::Unlink(QString* why) {
  bool existed = false;
  if (!RemoveGameLink(GameLinkPath(), &existed)) {
    *why = GameLinkPath();
    return false;
  }
  // Reached only when the file was removed, or was already absent; a failed removal leaves the
  // link as it was.
  address_.reset();
  typed_password_.clear();
  // Clears the last reading so it cannot show for a later link.
  status_ = {};
  ++generation_;
  read_ = false;
  emit changed();
  return true;
}

void GameLinkState::Refresh() {
  const std::optional<GameClient> game = client();
  // At most one reading at a time; a Refresh during a reading is dropped.
  if (!game || reading_) return;
  reading_ = true;
  const int generation = generation_;
  auto status = std::make_shared<GameStatus>();
  RunGameCall(
      this,
      [game, status] {
        *status = ReadGameStatus(*game);
        return status->reply;
      },
      [this, status, generation](const GameReply&) {
        reading_ = false;
        // The link changed while this reading ran. Example: generation 3 was captured and a Link
        // raised it to 4, so the answer is thrown away and a reading for the current link starts.
        if (generation != generation_) return Refresh();
        // Kept whether or not the game answered; StatusProblem turns a failed reply into its text.
        status_ = *status;
        read_ = true;
        emit changed();
      });
}

QString GameLinkState::StatusProblem() const {
  // Empty when there is no link, no reading yet, or the last reading answered.
  if (!address_ || !read_ || status_.ok()) return {};
  return GameVerdictText(status_.reply, *address_);
}

QString GameLinkState::OnlineNowText() const {
  if (!read_ || !status_.ok()) return LanguageText(QStringLiteral("res_game_online_unknown"));
  // The metrics' player count is preferred. Without it, the length of the player list is used,
  // e.g. 3 for a list of three names.
  const int online = status_.metrics.players.value_or(static_cast<int>(status_.players.size()));
  return FillStringPlaceholders(LanguageText(QStringLiteral("res_game_online_now")),
                                {QString::number(online)});
}

}  // namespace quillet
