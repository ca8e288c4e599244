/*
 * A fixed table describes each endpoint, and EndpointInfoOf indexes it by the enum's value.
 * BuildServiceRequest reads an entry to set the path, the method, the host, the wait kind, the
 * headers and the one optional parameter.
 */
#include "service/service_endpoint.h"

#include "net/url_encode.h"
#include "service/service_environment.h"

#include <array>

namespace quillet {
namespace {

// Rows must stay in the enum's order, because the lookup indexes by the enum value instead of
// searching. A new endpoint needs the array size raised and its row added at the matching
// position.
constexpr std::array<EndpointInfo, 8> kEndpoints{{
    {ServiceEndpoint::TokenVerify, "api/pw_supplier/v1/token/verify", false, RequestMethod::GET, "",
     false},
    {ServiceEndpoint::ServerMemory, "api/pw_supplier/v1/server/memory", false, RequestMethod::GET,
     "", false},
    {ServiceEndpoint::ServerReboot, "api/pw_supplier/v1/server/reboot", false, RequestMethod::POST,
     "", false},
    {ServiceEndpoint::ConfigUpdate, "api/pw_supplier/v1/server/config/update", false,
     RequestMethod::POST, "config", false},
    {ServiceEndpoint::SavedGameList, "api/pw_supplier/v1/server/saved_game", false,
     RequestMethod::GET, "", false},
    {ServiceEndpoint::SavedGameRollback, "api/pw_supplier/v1/server/saved_game/action/rollback",
     false, RequestMethod::POST, "saved_game_pwd", true},
    {ServiceEndpoint::DeleteOnFile, "/api/pw_supplier/v1/server/delete/onfile", false,
     RequestMethod::DELETE, "", false},
    {ServiceEndpoint::SavedGameCover, "api/pw_supplier/v1/server/saved_game/action/cover", true,
     RequestMethod::POST, "", false},
}};

}  // namespace

const EndpointInfo& EndpointInfoOf(ServiceEndpoint endpoint) {
  return kEndpoints[static_cast<size_t>(endpoint)];
}

bool IsActionEndpoint(ServiceEndpoint endpoint) {
  switch (endpoint) {
    case ServiceEndpoint::ServerReboot:
    case ServiceEndpoint::ConfigUpdate:
    case ServiceEndpoint::SavedGameRollback:
    case ServiceEndpoint::DeleteOnFile:
    case ServiceEndpoint::SavedGameCover:
      return true;
    case ServiceEndpoint::TokenVerify:
    case ServiceEndpoint::ServerMemory:
    case ServiceEndpoint::SavedGameList:
      break;
  }
  // The read-only calls are listed so every enumerator appears in the switch. Those calls, and any
  // other value, reach false.
  return false;
}

std::shared_ptr<EasyHttpRequest> BuildServiceRequest(ServiceEndpoint endpoint,
                                                     const QString& serial,
                                                     const QString& parameter_value) {
  const EndpointInfo& info = EndpointInfoOf(endpoint);
  auto request = EasyHttpRequest::Create(info.path, info.method);
  request->SetHosts({ApiBaseUrl()});
  // Action calls may take minutes, so they wait with kAction. Lookups use kQuick.
  request->SetAnswerWait(IsActionEndpoint(endpoint) ? AnswerWait::kAction : AnswerWait::kQuick);
  request->AddHeader("Client-Language", ClientLanguageValue());
  request->AddHeader("Product-Line", ProductLineValue());
  request->AddHeader("Token", serial.toStdString());
  // An empty parameter string in the table means the endpoint takes none, and parameter_value is
  // then ignored. For example, SavedGameRollback sends its value as "saved_game_pwd",
  // percent-encoded.
  if (info.parameter[0] != '\0') {
    const std::string value = parameter_value.toStdString();
    request->AddParam(info.parameter, info.encode_parameter ? UrlEncode(value) : value);
  }
  return request;
}

}  // namespace quillet
