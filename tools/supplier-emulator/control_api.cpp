// The emulator's control API; see control_api.h.
#include "control_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "supplier_protocol.h"

namespace emulator {
namespace {

// Serialises the object as compact JSON and sets it with the given status. Every control route
// answers through here, so all control replies are application/json.
void Reply(httplib::Response& response, int status, const QJsonObject& body) {
  response.status = status;
  response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                       "application/json");
}

// Every refusal is a 400 whose object has a single "error" member carrying the reason.
void Refuse(httplib::Response& response, const QString& why) {
  Reply(response, 400, QJsonObject{{"error", why}});
}

// Parses a JSON object body; refuses the request and returns false otherwise.
bool ParseObject(const httplib::Request& request, httplib::Response& response, QJsonObject* out) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
  // An array is refused here along with text that does not parse, so no handler ever touches state
  // with anything but an object.
  if (!document.isObject()) {
    Refuse(response, QStringLiteral("the body must be a JSON object: ") + error.errorString());
    return false;
  }
  *out = document.object();
  return true;
}

// "*" is accepted besides the names of the known endpoints, so a fault can also be set under that
// name.
bool IsKnownEndpoint(const QString& name) {
  return name == QStringLiteral("*") || FindEndpointByName(name.toStdString()) != nullptr;
}

}  // namespace

// Only references are kept, and every route installed below captures this. The state, fault table,
// journal and this object must therefore outlive the server's use of those routes.
ControlApi::ControlApi(SupplierState& state, FaultTable& faults, Journal& journal,
                       std::function<void()> request_shutdown)
    : state_(state),
      faults_(faults),
      journal_(journal),
      request_shutdown_(std::move(request_shutdown)) {}

void ControlApi::Install(httplib::Server& server) {
  server.Get("/__control/state", [this](const httplib::Request&, httplib::Response& response) {
    Reply(response, 200, state_.ToJson());
  });
  // The changes go through SupplierState::Apply. If it fails, its error text becomes a 400 and no
  // state is returned. If it succeeds, the whole resulting state is sent back.
  server.Post("/__control/state",
              [this](const httplib::Request& request, httplib::Response& response) {
                QJsonObject changes;
                if (!ParseObject(request, response, &changes)) return;
                QString error;
                if (!state_.Apply(changes, &error)) return Refuse(response, error);
                Reply(response, 200, state_.ToJson());
              });
  server.Get("/__control/faults", [this](const httplib::Request&, httplib::Response& response) {
    Reply(response, 200, faults_.ToJson());
  });
  server.Post("/__control/fault",
              [this](const httplib::Request& request, httplib::Response& response) {
                QJsonObject json;
                if (!ParseObject(request, response, &json)) return;
                QString endpoint = json.value("endpoint").toString();
                // The endpoint name is checked before the fault is parsed, so an unknown name is
                // the reason given even when other fields are also bad.
                if (!IsKnownEndpoint(endpoint)) {
                  return Refuse(response, QStringLiteral("unknown endpoint \"%1\"").arg(endpoint));
                }
                QString error;
                auto fault = Fault::FromJson(json, &error);
                if (!fault) return Refuse(response, error);
                // Replies with the whole fault table, not just the entry that was set.
                faults_.Set(endpoint, *fault);
                Reply(response, 200, faults_.ToJson());
              });
  server.Delete("/__control/fault",
                [this](const httplib::Request& request, httplib::Response& response) {
                  // With an "endpoint" parameter only that entry is cleared, and the name is not
                  // checked against the known endpoints. Without one, every fault is cleared.
                  if (request.has_param("endpoint")) {
                    faults_.Clear(QString::fromStdString(request.get_param_value("endpoint")));
                  } else {
                    faults_.ClearAll();
                  }
                  Reply(response, 200, faults_.ToJson());
                });
  server.Get("/__control/journal",
             [this](const httplib::Request& request, httplib::Response& response) {
               // A missing "after" means 0. A non-numeric value also gives 0, because toLongLong
               // returns 0 when it fails, so both cases read the same as EntriesAfter(0).
               qint64 after = 0;
               if (request.has_param("after")) {
                 after = QString::fromStdString(request.get_param_value("after")).toLongLong();
               }
               Reply(response, 200, QJsonObject{{"entries", journal_.EntriesAfter(after)}});
             });
  server.Post("/__control/reset", [this](const httplib::Request&, httplib::Response& response) {
    // Clears faults, then the journal, then resets the state, and returns the fresh state.
    faults_.ClearAll();
    journal_.Clear();
    state_.Reset();
    Reply(response, 200, state_.ToJson());
  });
  server.Post("/__control/shutdown", [this](const httplib::Request&, httplib::Response& response) {
    // The reply content is set before the shutdown is requested, because the callback may start
    // stopping the server from within this handler.
    Reply(response, 200, QJsonObject{{"stopping", true}});
    request_shutdown_();
  });
  // Answers 404, naming the method and path, for any other request under the control prefix.
  auto unknown = [](const httplib::Request& request, httplib::Response& response) {
    Reply(response, 404,
          QJsonObject{{"error", QStringLiteral("unknown control request %1 %2")
                                    .arg(QString::fromStdString(request.method),
                                         QString::fromStdString(request.path))}});
  };
  // These are registered after the exact routes above. httplib tries handlers in registration
  // order, so these only catch control paths that no exact route matched.
  server.Get("/__control/.*", unknown);
  server.Post("/__control/.*", unknown);
  server.Delete("/__control/.*", unknown);
}

}  // namespace emulator
