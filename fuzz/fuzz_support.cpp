#include "fuzz_support.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace quillet::fuzz {
namespace {

// The parsers log every refused input; millions of lines would only slow the run down.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

struct QuietLog {
  QuietLog() { qInstallMessageHandler(DropMessage); }
};
const QuietLog quiet_log;

}  // namespace

QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace quillet::fuzz
