// The fast engine over zlib at level 1, for builds without ISA-L: on the game's 1.0 saves its
// output is about 0.6 % larger than the thorough engine's, at a little more than its speed.
#include "saves/fast_deflate.h"

#include "saves/chunk_deflater.h"
#include "saves/zlib_chunk.h"

#include <zlib.h>

namespace quillet {
namespace {

constexpr int kFastLevel = 1;
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;
// Measured on the real-data benchmark folder (one core of the 2-core benchmark machine).
constexpr double kFastBytesPerSecond = 43e6;

}  // namespace

const char* FastEngineName() { return "zlib level 1"; }
double FastEngineBytesPerSecond() { return kFastBytesPerSecond; }

struct FastDeflateStream::State {
  z_stream stream{};
  bool ok = deflateInit2(&stream, kFastLevel, Z_DEFLATED, kRawWindowBits, kMemLevel,
                         Z_DEFAULT_STRATEGY) == Z_OK;
  ~State() {
    if (ok) deflateEnd(&stream);
  }
};

// zlib's level 1 serves as probe too.
FastDeflateStream::FastDeflateStream(Use /*use*/) : state_(std::make_unique<State>()) {}
FastDeflateStream::~FastDeflateStream() = default;

bool FastDeflateStream::Deflate(const DeflateInput& input, std::vector<char>* output,
                                int* output_size) {
  z_stream* stream = &state_->stream;
  if (!state_->ok || deflateReset(stream) != Z_OK) return false;
  return DeflateWithZlib(stream, input, output, output_size);
}

uint32_t ChunkCrc32(const char* data, int size) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

}  // namespace quillet
