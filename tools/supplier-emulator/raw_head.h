// Splits a request head, as received on the wire, into its request line and header lines without
// normalising anything: header order, name case and the spacing after each colon are kept.
// Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

namespace emulator {

struct RawHeaderLine {
  std::string raw;    // the whole line without its CR LF
  std::string name;   // the text before the first colon, as sent
  std::string value;  // the text after the colon with surrounding spaces and tabs removed
};

struct RawHead {
  std::string request_line;
  std::string method;
  std::string target;  // exactly as sent, "//" and query included
  std::string version;
  std::vector<RawHeaderLine> headers;

  // Lines whose name equals `name` exactly (case included).
  std::vector<const RawHeaderLine*> Exact(const std::string& name) const;
  // Lines whose name equals `name` ignoring ASCII case.
  std::vector<const RawHeaderLine*> AnyCase(const std::string& name) const;
  // Index of the first line named `name` exactly, or -1.
  int IndexOf(const std::string& name) const;
};

RawHead ParseHead(const std::string& head);

}  // namespace emulator
