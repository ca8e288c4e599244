// The supplier API as the service sees it: the eight endpoints (method and path), and the checks
// a request must pass before the service acts on it — the header lines the client writes, the
// User-Agent's form and the percent-encoding of a form value. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "raw_head.h"

namespace emulator {

struct EndpointSpec {
  const char* name;    // the client's ServiceEndpoint name, used by the control API too
  const char* method;  // "GET", "POST" or "DELETE"
  const char* path;    // joined to the base path without adding or removing a slash
  bool upload;         // true for the multipart file upload (its header lines differ)
};

const std::vector<EndpointSpec>& Endpoints();
const EndpointSpec* FindEndpointByName(const std::string& name);

// Values the Kestrun edition sends.
inline constexpr const char* kClientLanguage = "en";
inline constexpr const char* kProductLine = "VD";

struct HeaderCheck {
  std::vector<std::string> violations;  // protocol breaks, each a sentence
  bool token_missing = false;
  bool token_wrong = false;
};

// Checks "Client-Language", "Product-Line", "Token" and "User-Agent" of a request to `endpoint`.
// The request layer writes "Name:value" in the order Client-Language, Product-Line, Token; the
// upload writes "Name: value" with Token first.
HeaderCheck CheckHeaders(const RawHead& head, const EndpointSpec& endpoint,
                         const std::string& serial);

// "PC/Windows/<os>/10/Kestrun-PC/2.13.0/<12 letters or digits>/<language>".
bool IsValidUserAgent(const std::string& user_agent);

// Decodes a form value written by the client's UrlEncode: only letters, digits, "-_.!~*'()" and
// "%" with two upper-case hexadecimal digits are allowed. nullopt with a reason otherwise.
std::optional<std::string> DecodeUrlEncoded(const std::string& encoded, std::string* why);

}  // namespace emulator
