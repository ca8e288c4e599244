// The stand-in for the game server's REST API and its control API; see game_api.h.
#include "game_api.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace game_emulator {
namespace {

constexpr char kApiPrefix[] = "/v1/api/";

const QStringList& GetEndpoints() {
  static const QStringList names{"info", "players", "metrics", "settings"};
  return names;
}

const QStringList& PostEndpoints() {
  static const QStringList names{"announce", "save", "shutdown", "stop", "kick", "ban", "unban"};
  return names;
}

void ReplyJson(httplib::Response& response, int status, const QJsonObject& body) {
  response.status = status;
  response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                       "application/json");
}

void ReplyText(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(text, "text/plain; charset=utf-8");
}

// Whether the raw head carries a Content-Length line (httplib's own header map is told a length
// of 0 when none came, so the head is the truth).
bool HeadHasContentLength(const std::string& head) {
  // Latin-1 maps each byte to one character, so the head's bytes survive unchanged. Lines are
  // split on CRLF, so a head that uses bare LF yields a single line.
  const QString text = QString::fromLatin1(head.data(), static_cast<qsizetype>(head.size()));
  for (const QString& line : text.split(QStringLiteral("\r\n"))) {
    // The text before the first colon is trimmed and compared without case, so "content-length :
    // 12" counts. A line without any colon never counts, even if it reads "Content-Length".
    if (line.section(QLatin1Char(':'), 0, 0)
                .trimmed()
                .compare(QLatin1String("content-length"), Qt::CaseInsensitive) == 0 &&
        line.contains(QLatin1Char(':')))
      return true;
  }
  return false;
}

QString ExpectedAuthorization(const QString& password) {
  // The Authorization header must equal this re-encoded form exactly. A header whose Base64
  // decodes to the right password but is written in a different form is still refused.
  return QStringLiteral("Basic ") + QString::fromLatin1(("admin:" + password).toUtf8().toBase64());
}

}  // namespace

// "*" is accepted so that a fault can cover every endpoint that has none of its own.
bool IsGameEndpoint(const QString& name) {
  return name == QLatin1String("*") || GetEndpoints().contains(name) ||
         PostEndpoints().contains(name);
}

GameApi::GameApi(GameState& state, emulator::FaultTable& faults, emulator::Journal& journal,
                 emulator::StopSignal& stop)
    : state_(state), faults_(faults), journal_(journal), stop_(stop) {}

void GameApi::Install(httplib::Server& server) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  // These are catch-all patterns. httplib tries routes in registration order and uses the first
  // match, so control routes registered earlier keep their paths.
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Patch(".*", handler);
}

void GameApi::Handle(const httplib::Request& request, httplib::Response& response) {
  emulator::RawExchange fallback;
  // Without a capturing server there is no exchange. The local fallback has an empty head, so
  // every POST then fails the Content-Length check with 411, and only the journal entry sees its
  // drop flag.
  emulator::RawExchange* exchange =
      emulator::CurrentExchange() != nullptr ? emulator::CurrentExchange() : &fallback;
  exchange->handled = true;
  const QString method = QString::fromStdString(request.method);
  const QString path = QString::fromStdString(request.path);
  // The prefix length is sizeof minus the terminating zero, 8, so "/v1/api/info" yields "info". A
  // path outside the prefix gives an empty name, which ends in 404 once authorized and is still
  // journaled with its method and path.
  const QString name = path.startsWith(QLatin1String(kApiPrefix))
                           ? path.mid(static_cast<qsizetype>(sizeof(kApiPrefix) - 1))
                           : QString();
  QJsonObject entry{{"method", method},
                    {"path", path},
                    {"endpoint", name},
                    {"body", QString::fromStdString(request.body)}};
  // Every answered branch ends here, so each request gets exactly one journal entry. A dropped
  // connection is recorded with status 0.
  auto finish = [&](int status) {
    entry.insert("status", status);
    entry.insert("dropped", exchange->drop);
    journal_.Append(entry);
  };

  // Yields a null string unless the header is "Basic " followed by the Base64 of "admin:" and a
  // password. The password is everything after the first six bytes, colons included.
  const QString password_given = [&] {
    const QString header = QString::fromStdString(request.get_header_value("Authorization"));
    const QString expected_prefix = QStringLiteral("Basic ");
    if (!header.startsWith(expected_prefix)) return QString();
    const QByteArray pair = QByteArray::fromBase64(header.mid(expected_prefix.size()).toLatin1());
    if (!pair.startsWith("admin:")) return QString();
    return QString::fromUtf8(pair.mid(6));
  }();
  const bool authorized = !password_given.isNull() &&
                          QString::fromStdString(request.get_header_value("Authorization")) ==
                              ExpectedAuthorization(password_given) &&
                          state_.PasswordMatches(password_given);
  entry.insert("authorized", authorized);
  // Authorization is checked before the endpoint, so an unauthorized request to an unknown path
  // gets 401, not 404, and no fault is used up.
  if (!authorized) {
    ReplyText(response, 401, "Unauthorized");
    return finish(401);
  }
  const bool is_get = GetEndpoints().contains(name);
  const bool is_post = PostEndpoints().contains(name);
  if (!is_get && !is_post) {
    ReplyJson(response, 404, QJsonObject{{"error", "Not Found"}});
    return finish(404);
  }
  // Each endpoint answers only its own method; for example, DELETE on info gets 405.
  if ((is_get && method != "GET") || (is_post && method != "POST")) {
    ReplyJson(response, 405, QJsonObject{{"error", "Method Not Allowed"}});
    return finish(405);
  }
  // Reached only for a known POST endpoint called with POST; GET endpoints need no length.
  if (is_post && !HeadHasContentLength(exchange->head)) {
    ReplyText(response, 411, "Length Required");
    return finish(411);
  }

  // Faults are taken only after all the checks above, so a refused request does not consume a
  // fault's count. A fault with neither drop nor status, such as {"delay_ms": 500}, only delays
  // the normal answer.
  if (std::optional<emulator::Fault> fault = faults_.Take(name)) {
    // A stop raised during the delay ends the wait early and turns the request into a drop, so a
    // stopping emulator is not held.
    if (fault->delay_ms > 0 && !stop_.SleepFor(fault->delay_ms)) fault->drop = true;
    if (fault->drop) {
      exchange->drop = true;
      // The exchange's drop flag is what asks for the connection to close. The journal records
      // status 0 for this request.
      response.status = 500;
      return finish(0);
    }
    if (fault->status) {
      response.status = *fault->status;
      // An empty content type falls back to text/plain. The endpoint's own action is skipped, so
      // the game state stays unchanged.
      response.set_content(fault->body.toStdString(), fault->content_type.isEmpty()
                                                          ? "text/plain"
                                                          : fault->content_type.toStdString());
      return finish(*fault->status);
    }
  }

  // A body that is not a JSON object yields an empty object, so missing keys below read as empty
  // strings or 0.
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  // The comma expression writes the reply, then journals 200, and its void result is returned.
  if (name == "info") return ReplyJson(response, 200, state_.Info()), finish(200);
  if (name == "players") return ReplyJson(response, 200, state_.Players()), finish(200);
  if (name == "metrics") return ReplyJson(response, 200, state_.Metrics()), finish(200);
  if (name == "settings") return ReplyJson(response, 200, state_.Settings()), finish(200);
  if (name == "announce") {
    // An empty or non-JSON body has no message, so such a POST to announce gets 400.
    if (!body.value("message").isString()) {
      ReplyJson(response, 400, QJsonObject{{"error", "message is required"}});
      return finish(400);
    }
    state_.Announce(body.value("message").toString());
  } else if (name == "save") {
    state_.Save();
  } else if (name == "shutdown") {
    // A missing waittime reads as 0, and a missing message as an empty string.
    state_.Shutdown(body.value("waittime").toInt(), body.value("message").toString());
  } else if (name == "stop") {
    state_.Stop();
  } else if (name == "kick" || name == "ban") {
    // kick and ban both remove the first player with that userId. An unknown userId still gets 200
    // OK, and unban changes no state.
    state_.Remove(body.value("userid").toString());
  }
  ReplyText(response, 200, "OK");
  finish(200);
}

void GameApi::JournalUnhandled(const emulator::RawExchange& exchange) {
  const QString head =
      QString::fromLatin1(exchange.head.data(), static_cast<qsizetype>(exchange.head.size()));
  // The request line is the head up to the first CRLF. Its second space-separated field is the
  // target, such as "/__control/state" in "GET /__control/state HTTP/1.1", and control traffic is
  // skipped.
  const QString request_line = head.section(QStringLiteral("\r\n"), 0, 0);
  if (request_line.section(QLatin1Char(' '), 1, 1).startsWith(QLatin1String("/__control/"))) return;
  // Every such request is recorded with status 400; an empty head gives an empty request line.
  journal_.Append(QJsonObject{
      {"request_line", request_line}, {"endpoint", ""}, {"status", 400}, {"dropped", false}});
}

void InstallControl(httplib::Server& server, GameState& state, emulator::FaultTable& faults,
                    emulator::Journal& journal, std::function<void()> request_shutdown) {
  // Writes the 400 reply itself when the body is not a JSON object, so callers just return on
  // false.
  auto parse = [](const httplib::Request& request, httplib::Response& response, QJsonObject* out) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (!document.isObject()) {
      ReplyJson(response, 400, QJsonObject{{"error", "the body must be a JSON object"}});
      return false;
    }
    *out = document.object();
    return true;
  };
  // The route lambdas keep references to state, faults and journal, so those objects must outlive
  // the server.
  server.Get("/__control/state", [&state](const httplib::Request&, httplib::Response& response) {
    ReplyJson(response, 200, state.ToJson());
  });
  server.Post("/__control/state",
              [&state, parse](const httplib::Request& request, httplib::Response& response) {
                QJsonObject changes;
                if (!parse(request, response, &changes)) return;
                QString error;
                // Apply is all-or-nothing, so after an error the state is unchanged.
                if (!state.Apply(changes, &error))
                  return ReplyJson(response, 400, {{"error", error}});
                ReplyJson(response, 200, state.ToJson());
              });
  server.Post("/__control/fault", [&faults, parse](const httplib::Request& request,
                                                   httplib::Response& response) {
    QJsonObject json;
    if (!parse(request, response, &json)) return;
    // A missing endpoint reads as "" and is refused as unknown. The other keys of the same object
    // are read as the fault.
    const QString endpoint = json.value("endpoint").toString();
    if (!IsGameEndpoint(endpoint))
      return ReplyJson(response, 400, {{"error", "unknown endpoint " + endpoint}});
    QString error;
    const std::optional<emulator::Fault> fault = emulator::Fault::FromJson(json, &error);
    if (!fault) return ReplyJson(response, 400, {{"error", error}});
    // Replaces any fault already set for that endpoint; the reply shows the whole table.
    faults.Set(endpoint, *fault);
    ReplyJson(response, 200, faults.ToJson());
  });
  server.Delete("/__control/fault",
                [&faults](const httplib::Request&, httplib::Response& response) {
                  faults.ClearAll();
                  ReplyJson(response, 200, faults.ToJson());
                });
  server.Get("/__control/journal",
             [&journal](const httplib::Request&, httplib::Response& response) {
               // Sequence numbers start at 1, so passing 0 returns every entry.
               ReplyJson(response, 200, {{"entries", journal.EntriesAfter(0)}});
             });
  server.Post("/__control/reset",
              [&state, &faults, &journal](const httplib::Request&, httplib::Response& response) {
                // Clears faults, journal and state; the reply shows the fresh state.
                faults.ClearAll();
                journal.Clear();
                state.Reset();
                ReplyJson(response, 200, state.ToJson());
              });
  server.Post("/__control/shutdown",
              [request_shutdown](const httplib::Request&, httplib::Response& response) {
                // The reply is filled before the shutdown is requested.
                ReplyJson(response, 200, {{"stopping", true}});
                request_shutdown();
              });
}

}  // namespace game_emulator
