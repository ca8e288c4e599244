// Supplier API endpoints and request checks; see supplier_protocol.h.
#include "supplier_protocol.h"

#include <cstring>
#include <regex>

namespace emulator {
namespace {

// Letters, digits and the marks in the string below are the characters DecodeUrlEncoded copies
// through unchanged.
bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-_.!~*'()", c) != nullptr;
}

// Only upper-case hex digits count: "%2f" is refused, while "%2F" gives 2*16+15 = 47, the '/'
// character. Anything else gives -1.
int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checks one of the fixed-value header lines; `separator` is ":" or ": ".
void CheckFixedHeader(const RawHead& head, const std::string& name, const std::string& value,
                      const std::string& separator, std::vector<std::string>& violations) {
  // Exact lists the lines spelled with exactly this case. When there are none, AnyCase tells a
  // wrong-case spelling apart from a missing header, and the check stops because there is no line
  // to compare.
  auto exact = head.Exact(name);
  if (exact.empty()) {
    violations.push_back(head.AnyCase(name).empty()
                             ? "missing header \"" + name + "\""
                             : "header \"" + name + "\" is not spelled with this exact case");
    return;
  }
  if (exact.size() > 1) violations.push_back("header \"" + name + "\" appears more than once");
  // The whole raw line is compared, and only the first of duplicated lines. For a plain request
  // "Client-Language:en" passes, while "Client-Language: en" is a violation.
  const std::string expected = name + separator + value;
  if (exact.front()->raw != expected) {
    violations.push_back("header line \"" + exact.front()->raw + "\" should be \"" + expected +
                         "\"");
  }
}

}  // namespace

// Built once on the first call as a function-local static. FindEndpointByName returns pointers
// into it, which stay valid for the program's life.
const std::vector<EndpointSpec>& Endpoints() {
  static const std::vector<EndpointSpec> kEndpoints = {
      {"TokenVerify", "GET", "api/pw_supplier/v1/token/verify", false},
      {"ServerMemory", "GET", "api/pw_supplier/v1/server/memory", false},
      {"ServerReboot", "POST", "api/pw_supplier/v1/server/reboot", false},
      {"ConfigUpdate", "POST", "api/pw_supplier/v1/server/config/update", false},
      {"SavedGameList", "GET", "api/pw_supplier/v1/server/saved_game", false},
      {"SavedGameRollback", "POST", "api/pw_supplier/v1/server/saved_game/action/rollback", false},
      {"DeleteOnFile", "DELETE", "/api/pw_supplier/v1/server/delete/onfile", false},
      {"SavedGameCover", "POST", "api/pw_supplier/v1/server/saved_game/action/cover", true},
  };
  return kEndpoints;
}

// A linear, case-sensitive match on the name. It returns nullptr when no endpoint has that name.
const EndpointSpec* FindEndpointByName(const std::string& name) {
  for (const auto& endpoint : Endpoints()) {
    if (name == endpoint.name) return &endpoint;
  }
  return nullptr;
}

HeaderCheck CheckHeaders(const RawHead& head, const EndpointSpec& endpoint,
                         const std::string& serial) {
  HeaderCheck check;
  // Plain requests use "Name:value" and the upload uses "Name: value". The same separator also
  // drives the Token comparison below.
  const std::string separator = endpoint.upload ? ": " : ":";
  CheckFixedHeader(head, "Client-Language", kClientLanguage, separator, check.violations);
  CheckFixedHeader(head, "Product-Line", kProductLine, separator, check.violations);

  auto tokens = head.Exact("Token");
  // A Token in the wrong case is a violation, not token_missing. token_missing is set only when no
  // spelling of the header exists at all.
  if (tokens.empty()) {
    if (head.AnyCase("Token").empty()) {
      check.token_missing = true;
    } else {
      check.violations.push_back("header \"Token\" is not spelled with this exact case");
    }
  } else {
    if (tokens.size() > 1) check.violations.push_back("header \"Token\" appears more than once");
    const std::string& raw = tokens.front()->raw;
    // The text after "Token:" is what was sent. separator.substr(1) is empty for ":" and one space
    // for ": ", so with serial "S1" an upload must send "Token: S1" and a plain request
    // "Token:S1".
    const std::string sent = raw.substr(std::strlen("Token:"));
    if (sent == separator.substr(1) + serial) {
      // matches exactly
    } else if (!endpoint.upload && sent == " " + serial) {
      check.violations.push_back(
          "header line \"Token: ...\" has a space after the colon; the "
          "request layer writes \"Token:<serial>\"");
    } else if (endpoint.upload && sent == serial) {
      check.violations.push_back(
          "header line \"Token:...\" lacks the space after the colon; the "
          "upload writes \"Token: <serial>\"");
    } else {
      check.token_wrong = true;
    }
  }

  // A negative index means the header is absent, so order is judged only when all three are
  // present. Missing ones were already reported above.
  int language = head.IndexOf("Client-Language");
  int product = head.IndexOf("Product-Line");
  int token = head.IndexOf("Token");
  if (language >= 0 && product >= 0 && token >= 0) {
    bool ordered = endpoint.upload ? (token < language && language < product)
                                   : (language < product && product < token);
    if (!ordered) {
      check.violations.push_back(
          endpoint.upload ? "header order should be Token, Client-Language, Product-Line"
                          : "header order should be Client-Language, Product-Line, Token");
    }
  }

  // Unlike the three fixed headers, User-Agent may be spelled in any case, and only its value is
  // checked, not its raw line.
  auto agents = head.AnyCase("User-Agent");
  if (agents.empty()) {
    check.violations.push_back("missing header \"User-Agent\"");
  } else if (agents.size() > 1) {
    check.violations.push_back("header \"User-Agent\" appears more than once");
  } else if (!IsValidUserAgent(agents.front()->value)) {
    check.violations.push_back("User-Agent \"" + agents.front()->value +
                               "\" does not have the form "
                               "PC/Windows/<os>/10/Kestrun-PC/2.13.0/<device id>/<language>");
  }
  return check;
}

bool IsValidUserAgent(const std::string& user_agent) {
  // Compiled once. regex_match must cover the whole string, so
  // "PC/Windows/11/10/Kestrun-PC/2.13.0/ABCDEF123456/en_US" passes, while an eleven-character
  // device id or trailing text fails.
  static const std::regex kForm(
      R"(PC/Windows/[^/\s][^/]*/10/Kestrun-PC/2\.13\.0/[A-Za-z0-9]{12}/[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8})*)");
  return std::regex_match(user_agent, kForm);
}

std::optional<std::string> DecodeUrlEncoded(const std::string& encoded, std::string* why) {
  std::string decoded;
  for (size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (IsUnreserved(c)) {
      decoded += c;
      continue;
    }
    // The test i + 2 < size makes sure both digits exist, so a "%" in either of the last two
    // positions falls through to the error. On success, i skips past the two digits.
    if (c == '%' && i + 2 < encoded.size() && UpperHexValue(encoded[i + 1]) >= 0 &&
        UpperHexValue(encoded[i + 2]) >= 0) {
      decoded +=
          static_cast<char>(UpperHexValue(encoded[i + 1]) * 16 + UpperHexValue(encoded[i + 2]));
      i += 2;
      continue;
    }
    *why = c == '%' ? "a \"%\" not followed by two upper-case hexadecimal digits"
                    : std::string("the character '") + c + "' should have been percent-encoded";
    return std::nullopt;
  }
  return decoded;
}

}  // namespace emulator
