// Command-line options of the supplier emulator; see emulator_options.h.
#include "emulator_options.h"

#include <charconv>
#include <cstring>
#include <map>

namespace emulator {
namespace {

// The whole text must be a decimal int within [min, max]. Trailing text, overflow or a value out
// of range fails and leaves *out untouched. For example, "80x" stops at "x", so end differs from
// the text's end; from_chars also rejects a leading "+" or spaces.
bool ToInt(const std::string& text, int min, int max, int* out) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: supplier-emulator [--port N] [--serial S] [--tls-cert FILE --tls-key FILE]\n"
         "                         [--state-dir DIR] [--base-path /PATH/] [--upload-field NAME]\n"
         "                         [--memory-percent N] [--max-lifetime SECONDS]\n"
         "Listens on 127.0.0.1 and prints \"listening http[s]://127.0.0.1:PORT/\" when ready.\n";
}

// Works in two passes: it first collects name/value pairs, then checks each one and fills the
// options.
std::optional<EmulatorOptions> ParseOptions(int argc, char** argv, std::string* error, bool* help) {
  EmulatorOptions options;
  *help = false;
  std::map<std::string, std::string> values;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Returns at once with default options and leaves later arguments unread. An earlier argument
    // that lacked "--" or a value has already caused an error return.
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return options;
    }
    if (arg.rfind("--", 0) != 0) {
      *error = "unexpected argument \"" + arg + "\"";
      return std::nullopt;
    }
    std::string name = arg.substr(2);
    std::string value;
    size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      *error = "option --" + name + " needs a value";
      return std::nullopt;
    }
    // A repeated option keeps its last value: "--port 1 --port 2" gives 2.
    values[name] = value;
  }
  // std::map visits names in sorted order. With several bad options, the error reported is for the
  // alphabetically first one, e.g. "max-lifetime" before "port".
  for (const auto& [name, value] : values) {
    if (name == "port") {
      if (!ToInt(value, 0, 65535, &options.port)) {
        *error = "--port needs a number from 0 to 65535";
        return std::nullopt;
      }
    } else if (name == "serial") {
      options.serial = value;
    } else if (name == "tls-cert") {
      options.tls_cert = value;
    } else if (name == "tls-key") {
      options.tls_key = value;
    } else if (name == "state-dir") {
      options.state_dir = value;
    } else if (name == "base-path") {
      // "/" alone passes, since its single character is both first and last.
      if (value.empty() || value.front() != '/' || value.back() != '/') {
        *error = "--base-path must start and end with \"/\"";
        return std::nullopt;
      }
      options.base_path = value;
    } else if (name == "upload-field") {
      options.upload_field = value;
    } else if (name == "memory-percent") {
      int percent = 0;
      // The range here only bounds the number's size; the parser sets no narrower limit for this
      // option.
      if (!ToInt(value, -1000, 1000, &percent)) {
        *error = "--memory-percent needs a number";
        return std::nullopt;
      }
      options.memory_percent = percent;
    } else if (name == "max-lifetime") {
      // Up to 7 * 24 * 3600 = 604800 seconds; 0 keeps the default of no limit.
      if (!ToInt(value, 0, 7 * 24 * 3600, &options.max_lifetime_sec)) {
        *error = "--max-lifetime needs a number of seconds";
        return std::nullopt;
      }
    } else {
      *error = "unknown option --" + name;
      return std::nullopt;
    }
  }
  // Setting exactly one of the two is an error. Setting neither means plain HTTP.
  if (options.tls_cert.empty() != options.tls_key.empty()) {
    *error = "--tls-cert and --tls-key go together";
    return std::nullopt;
  }
  return options;
}

}  // namespace emulator
