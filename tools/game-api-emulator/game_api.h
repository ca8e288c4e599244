// The stand-in for the game server's REST API under /v1/api/: GET info, players, metrics and
// settings; POST announce, save, shutdown, stop, kick, ban and unban. Every request needs HTTP
// Basic auth as user "admin" with the admin password (else 401 with the plain body
// "Unauthorized"); an unknown path is answered 404 with a JSON error, a POST without
// Content-Length 411. Injected faults (slow, refused, dropped) apply per endpoint name. Every
// request, answered or not, goes to the journal in the order received. Handlers run on httplib's
// worker threads.
#pragma once

#include "capture_server.h"
#include "fault_table.h"
#include "game_state.h"
#include "journal.h"
#include "stop_signal.h"

#include <QString>

namespace game_emulator {

// The endpoint names under /v1/api/; "*" in a fault means every one without its own.
bool IsGameEndpoint(const QString& name);

class GameApi {
 public:
  GameApi(GameState& state, emulator::FaultTable& faults, emulator::Journal& journal,
          emulator::StopSignal& stop);

  // Registers the catch-all routes; call after the control API's routes.
  void Install(httplib::Server& server);
  // Journals a request httplib answered without reaching a route.
  void JournalUnhandled(const emulator::RawExchange& exchange);

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);

  GameState& state_;
  emulator::FaultTable& faults_;
  emulator::Journal& journal_;
  emulator::StopSignal& stop_;
};

// The control API for tests under "/__control/": GET/POST state, POST/DELETE fault, GET journal,
// POST reset, POST shutdown. Control requests are not journaled.
void InstallControl(httplib::Server& server, GameState& state, emulator::FaultTable& faults,
                    emulator::Journal& journal, std::function<void()> request_shutdown);

}  // namespace game_emulator
