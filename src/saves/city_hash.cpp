// CityHash64 v1.1 (the public algorithm), short inputs only.
#include "saves/city_hash.h"

#include <cstring>

namespace quillet {
namespace {

constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr std::uint64_t kMul = 0x9ddfea08eb382d69ULL;

// Builds the value from the eighth byte down, so the bytes are read as little-endian on any host:
// bytes 01 02 03 04 05 06 07 08 give 0x0807060504030201.
std::uint64_t Fetch64(const char* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
  return value;
}

// Same as Fetch64 for four bytes: bytes 01 02 03 04 give 0x04030201.
std::uint32_t Fetch32(const char* p) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
  return value;
}

// Rotates right. A shift of 0 is handled on its own because the other branch would then shift a
// 64-bit value by 64, which C++ leaves undefined.
std::uint64_t Rotate(std::uint64_t value, int shift) {
  return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

std::uint64_t ShiftMix(std::uint64_t value) { return value ^ (value >> 47); }

std::uint64_t ByteSwap(std::uint64_t value) { return __builtin_bswap64(value); }

// Mixes two words into one. Each multiply is followed by an xor of the top 17 bits into the bottom
// (shift 47), and this is done twice before the last multiply.
std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v, std::uint64_t mul = kMul) {
  std::uint64_t a = (u ^ v) * mul;
  a ^= (a >> 47);
  std::uint64_t b = (v ^ a) * mul;
  b ^= (b >> 47);
  return b * mul;
}

// For lengths of 8 to 16, the first and last eight bytes are read, and they overlap below 16:
// length 10 reads bytes 0-7 and 2-9. Lengths 4 to 7 read the first and last four bytes the same
// way.
std::uint64_t HashLen0to16(const char* s, std::size_t len) {
  if (len >= 8) {
    const std::uint64_t mul = k2 + len * 2;
    const std::uint64_t a = Fetch64(s) + k2;
    const std::uint64_t b = Fetch64(s + len - 8);
    const std::uint64_t c = Rotate(b, 37) * mul + a;
    const std::uint64_t d = (Rotate(a, 25) + b) * mul;
    return HashLen16(c, d, mul);
  }
  if (len >= 4) {
    const std::uint64_t mul = k2 + len * 2;
    const std::uint64_t a = Fetch32(s);
    return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
  }
  // Lengths 1 to 3 take the first, middle and last byte. Length 3 takes s[0], s[1] and s[2];
  // length 1 takes s[0] three times.
  if (len > 0) {
    const std::uint8_t a = static_cast<std::uint8_t>(s[0]);
    const std::uint8_t b = static_cast<std::uint8_t>(s[len >> 1]);
    const std::uint8_t c = static_cast<std::uint8_t>(s[len - 1]);
    const std::uint32_t y = static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
    const std::uint32_t z = static_cast<std::uint32_t>(len) + (static_cast<std::uint32_t>(c) << 2);
    return ShiftMix(y * k2 ^ z * k0) * k2;
  }
  return k2;
}

// Callers guarantee a length of 17 to 32, so the reads at 0, 8, len-16 and len-8 all stay inside
// the input.
std::uint64_t HashLen17to32(const char* s, std::size_t len) {
  const std::uint64_t mul = k2 + len * 2;
  const std::uint64_t a = Fetch64(s) * k1;
  const std::uint64_t b = Fetch64(s + 8);
  const std::uint64_t c = Fetch64(s + len - 8) * mul;
  const std::uint64_t d = Fetch64(s + len - 16) * k2;
  return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

// Callers guarantee a length of 33 to 64. The eight words at 0, 8, 16, 24 and at len-32, len-24,
// len-16, len-8 overlap whenever the length is below 64.
std::uint64_t HashLen33to64(const char* s, std::size_t len) {
  const std::uint64_t mul = k2 + len * 2;
  std::uint64_t a = Fetch64(s) * k2;
  std::uint64_t b = Fetch64(s + 8);
  const std::uint64_t c = Fetch64(s + len - 24);
  const std::uint64_t d = Fetch64(s + len - 32);
  const std::uint64_t e = Fetch64(s + 16) * k2;
  const std::uint64_t f = Fetch64(s + 24) * 9;
  const std::uint64_t g = Fetch64(s + len - 8);
  const std::uint64_t h = Fetch64(s + len - 16) * mul;
  const std::uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
  const std::uint64_t v = ((a + g) ^ d) + f + 1;
  const std::uint64_t w = ByteSwap((u + v) * mul) + h;
  const std::uint64_t x = Rotate(e + f, 42) + c;
  const std::uint64_t y = (ByteSwap((v + w) * mul) + g) * mul;
  const std::uint64_t z = e + f + c;
  a = ByteSwap((x + z) * mul + y) + b;
  b = ShiftMix((z + a) * mul + d + h) * mul;
  return b + x;
}

}  // namespace

// Dispatches on size. Anything over kCityHashMaxInput yields nothing rather than a hash.
std::optional<std::uint64_t> CityHash64(const char* data, std::size_t size) {
  if (size <= 16) return HashLen0to16(data, size);
  if (size <= 32) return HashLen17to32(data, size);
  if (size <= kCityHashMaxInput) return HashLen33to64(data, size);
  return std::nullopt;
}

bool IsSteamId64(const QString& text) {
  if (text.size() != 17 || !text.startsWith(QLatin1String("7656119"))) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Each digit becomes its character code followed by a zero byte. At most 20 digits make 40 bytes,
// under kCityHashMaxInput, so the hash below is always present for accepted input.
QString ServerPlayerFileName(const QString& steam_id) {
  if (steam_id.isEmpty() || steam_id.size() > 20) return QString();
  QByteArray utf16;
  for (const QChar c : steam_id) {
    if (c < u'0' || c > u'9') return QString();
    utf16.append(static_cast<char>(c.unicode()));
    utf16.append('\0');
  }
  const std::optional<std::uint64_t> hash = CityHash64(utf16.constData(), utf16.size());
  if (!hash) return QString();
  // The cast keeps the sum modulo 2^32.
  const auto folded = static_cast<std::uint32_t>((*hash & 0xffffffffULL) + (*hash >> 32) * 23);
  QString name;
  // Writes the bytes lowest first, so folded 0x12345678 becomes "78563412".
  for (int byte = 0; byte < 4; ++byte)
    name += QStringLiteral("%1").arg((folded >> (8 * byte)) & 0xff, 2, 16, QLatin1Char('0'));
  return name.toUpper() + QString(24, u'0') + QStringLiteral(".sav");
}

}  // namespace quillet
