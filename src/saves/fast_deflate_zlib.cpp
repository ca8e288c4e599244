// The fast engine over zlib at level 1, for builds without ISA-L: about twice the speed of the
// thorough engine on the game's data, its output a little larger.
#include "saves/fast_deflate.h"

#include "saves/chunk_deflater.h"
#include "saves/zlib_chunk.h"

#include <zlib.h>

namespace quillet {
namespace {

constexpr int kFastLevel = 1;
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;

Bytef* AsBytes(char* data) { return reinterpret_cast<Bytef*>(data); }

}  // namespace

struct FastDeflateStream::State {
  z_stream stream{};
  bool ok = deflateInit2(&stream, kFastLevel, Z_DEFLATED, kRawWindowBits, kMemLevel,
                         Z_DEFAULT_STRATEGY) == Z_OK;
  ~State() {
    if (ok) deflateEnd(&stream);
  }
};

FastDeflateStream::FastDeflateStream() : state_(std::make_unique<State>()) {}
FastDeflateStream::~FastDeflateStream() = default;

int FastDeflateStream::FinishedSize(char* input, int input_size, char* output, int output_size) {
  z_stream* stream = &state_->stream;
  if (!state_->ok || deflateReset(stream) != Z_OK) return -1;
  stream->next_in = AsBytes(input);
  stream->avail_in = static_cast<uInt>(input_size);
  stream->next_out = AsBytes(output);
  stream->avail_out = static_cast<uInt>(output_size);
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return -1;
  return static_cast<int>(stream->total_out);
}

bool FastDeflateStream::Deflate(DeflateChunk* chunk) {
  z_stream* stream = &state_->stream;
  if (!state_->ok || deflateReset(stream) != Z_OK) return false;
  return DeflateChunkWithZlib(stream, chunk, /*use_dictionary=*/true);
}

uint32_t ChunkCrc32(const char* data, int size) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

}  // namespace quillet
