// Command-line options of the supplier emulator. Parsed once on the main thread at start.
#pragma once

#include <optional>
#include <string>

namespace emulator {

struct EmulatorOptions {
  int port = 0;  // 0: any free port
  std::string serial = "EMULATOR-SERIAL-0001";
  std::string tls_cert;  // both set: HTTPS
  std::string tls_key;
  std::string state_dir;  // empty: a new folder under the temporary directory
  std::string base_path = "/";
  std::string upload_field = "file";
  std::optional<int> memory_percent;  // unset: the start value
  int max_lifetime_sec = 0;           // 0: until stopped
};

// Parses "--name value" and "--name=value" forms. nullopt with `error` set on a bad command
// line; `help` is set when "--help" was given.
std::optional<EmulatorOptions> ParseOptions(int argc, char** argv, std::string* error, bool* help);

const char* UsageText();

}  // namespace emulator
