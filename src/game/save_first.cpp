// Saving the world before a supplier action; see save_first.h.
#include "game/save_first.h"

namespace quillet {

void SaveWorldThen(QObject* owner, const GameClient& client, const QString& stopped,
                   std::function<void()> saved, ServerSession::Done failed) {
  // The client is copied into the pool task, so that task does not use the caller's instance; the
  // address is copied too, for the failure text.
  RunGameCall(
      owner, [client] { return client.Post(QStringLiteral("save")); },
      [address = client.address(), stopped, saved = std::move(saved),
       failed = std::move(failed)](const GameReply& reply) {
        if (reply.ok()) return saved();
        failed(ActionOutcome::Refused(UserMessage::FromServer(
            QStringLiteral("The world could not be saved through the game: %1. %2")
                .arg(stopped, GameVerdictText(reply, address)))));
      });
}

void SaveFirstThen(QObject* owner, const GameClient& client, SupplierAction action,
                   ServerSession::Done done) {
  // done serves both as the action's Done and as the save's failure callback, so a failed save and
  // the finished action report to the same place.
  SaveWorldThen(
      owner, client, QStringLiteral("nothing was sent to the server"),
      [action = std::move(action), done] { action(done); }, done);
}

}  // namespace quillet
