// Request head splitting; see raw_head.h.
#include "raw_head.h"

#include <strings.h>

namespace emulator {
namespace {

// Strips only spaces and tabs at both ends. A value made only of those becomes empty.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<const RawHeaderLine*> RawHead::Exact(const std::string& name) const {
  std::vector<const RawHeaderLine*> found;
  for (const auto& line : headers) {
    if (line.name == name) found.push_back(&line);
  }
  return found;
}

std::vector<const RawHeaderLine*> RawHead::AnyCase(const std::string& name) const {
  std::vector<const RawHeaderLine*> found;
  for (const auto& line : headers) {
    // Lengths are compared first, so strcasecmp only runs on names that could match.
    if (line.name.size() == name.size() && strcasecmp(line.name.c_str(), name.c_str()) == 0) {
      found.push_back(&line);
    }
  }
  return found;
}

int RawHead::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < headers.size(); ++i) {
    if (headers[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

RawHead ParseHead(const std::string& head) {
  RawHead parsed;
  size_t pos = 0;
  bool first = true;
  while (pos < head.size()) {
    // Only CR LF ends a line, so a lone LF stays inside the line. A final line without CR LF runs
    // to the end of the text.
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    if (first) {
      first = false;
      parsed.request_line = line;
      // The method ends at the first space and the version starts after the last one; the target
      // is everything between. So "GET /a b HTTP/1.1" yields target "/a b". With fewer than two
      // spaces, all three stay empty.
      size_t sp1 = line.find(' ');
      size_t sp2 = line.rfind(' ');
      if (sp1 != std::string::npos && sp2 != std::string::npos && sp2 > sp1) {
        parsed.method = line.substr(0, sp1);
        parsed.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        parsed.version = line.substr(sp2 + 1);
      }
      continue;
    }
    // The empty line ends the header block, and anything after it is ignored.
    if (line.empty()) break;
    RawHeaderLine header;
    header.raw = line;
    size_t colon = line.find(':');
    // For a line with no colon, substr with npos takes the whole line as the name and the value
    // stays empty.
    header.name = line.substr(0, colon);
    if (colon != std::string::npos) header.value = Trim(line.substr(colon + 1));
    parsed.headers.push_back(std::move(header));
  }
  return parsed;
}

}  // namespace emulator
