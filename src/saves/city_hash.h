// CityHash64 (Google's CityHash, version 1.1) for inputs of up to 64 bytes, and the file name a
// dedicated server gives a Steam player: CityHash64 over the decimal Steam ID in UTF-16LE, folded
// to 32 bits as low half + high half x 23, written as its four bytes low byte first in upper-case
// hex and followed by 24 zeros. The mapping reproduces the published examples of it (see the
// tests). Pure functions; any thread.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillet {

// Up to 64 bytes: every input this tool hashes (a Steam ID of at most 20 digits, 40 bytes).
inline constexpr std::size_t kCityHashMaxInput = 64;

// The hash of `data`; nothing for inputs longer than kCityHashMaxInput.
std::optional<std::uint64_t> CityHash64(const char* data, std::size_t size);

// True for a SteamID64 as Steam writes it in folder names: 17 decimal digits starting 7656119.
bool IsSteamId64(const QString& text);

// "XXXXXXXX000000000000000000000000.sav", the player file of `steam_id` on a dedicated server;
// empty for a text that is not a decimal number of at most 20 digits.
QString ServerPlayerFileName(const QString& steam_id);

}  // namespace quillet
