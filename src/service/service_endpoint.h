// The supplier API's endpoints (method, path, parameter) and the recipe that turns one into a
// ready request: the single host ApiBaseUrl, the "Client-Language", "Product-Line" and "Token"
// headers and the endpoint's parameter. Built and started on the UI (main) thread.
#pragma once

#include "net/easy_http_request.h"

#include <QString>

#include <memory>

namespace quillet {

enum class ServiceEndpoint {
  TokenVerify,
  ServerMemory,
  ServerReboot,
  ConfigUpdate,
  SavedGameList,
  SavedGameRollback,
  DeleteOnFile,
  SavedGameCover,
};

struct EndpointInfo {
  ServiceEndpoint endpoint;
  const char* path;
  bool is_upload;         // SavedGameCover goes through the file upload, not a request
  RequestMethod method;   // for the others
  const char* parameter;  // the one form parameter, or empty
  bool encode_parameter;  // percent-encode the parameter's value
};

const EndpointInfo& EndpointInfoOf(ServiceEndpoint endpoint);

// True for the calls that replace, restart or delete something on the server; their answer may
// take minutes and is waited for with AnswerWait::kAction.
bool IsActionEndpoint(ServiceEndpoint endpoint);

// The request for `endpoint` (not SavedGameCover) with the serial as "Token" and, when the
// endpoint has a parameter, `parameter_value` converted to UTF-8 (and encoded where the endpoint
// says so).
std::shared_ptr<EasyHttpRequest> BuildServiceRequest(ServiceEndpoint endpoint,
                                                     const QString& serial,
                                                     const QString& parameter_value = {});

}  // namespace quillet
