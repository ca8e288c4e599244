// What every fuzz target shares: quiet Qt logging, and a check that stops the run with a report.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace quillet::fuzz {

// The input as a QByteArray that owns a copy (the parsers may keep it).
QByteArray Bytes(const std::uint8_t* data, std::size_t size);

// Aborts with `what` when `condition` is false, so that libFuzzer records the input.
void Require(bool condition, const char* what);

}  // namespace quillet::fuzz
