// The fast engine over ISA-L's igzip at level 2: level 3 finds hardly more on the game's data
// (under 0.1 %) at about 10 % more time, level 1 leaves out too many matches (2 % larger).
#include "saves/fast_deflate.h"

#include "saves/chunk_deflater.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <vector>

namespace quillet {
namespace {

constexpr int kFastLevel = 2;
constexpr uint32_t kFastLevelBufferSize = ISAL_DEF_LVL2_DEFAULT;

uint8_t* AsUint8(char* data) { return reinterpret_cast<uint8_t*>(data); }

}  // namespace

struct FastDeflateStream::State {
  isal_zstream stream{};
  std::vector<uint8_t> level_buffer = std::vector<uint8_t>(kFastLevelBufferSize);

  void Reset() {
    isal_deflate_init(&stream);
    stream.level = kFastLevel;
    stream.level_buf = level_buffer.data();
    stream.level_buf_size = static_cast<uint32_t>(level_buffer.size());
    stream.gzip_flag = IGZIP_DEFLATE;
  }
};

FastDeflateStream::FastDeflateStream() : state_(std::make_unique<State>()) {}
FastDeflateStream::~FastDeflateStream() = default;

int FastDeflateStream::FinishedSize(char* input, int input_size, char* output, int output_size) {
  state_->Reset();
  isal_zstream* stream = &state_->stream;
  stream->next_in = AsUint8(input);
  stream->avail_in = static_cast<uint32_t>(input_size);
  stream->end_of_stream = 1;
  stream->next_out = AsUint8(output);
  stream->avail_out = static_cast<uint32_t>(output_size);
  // The output has room for the input twice over; a call may still stop early.
  while (stream->internal_state.state != ZSTATE_END) {
    const uint32_t before = stream->avail_in + stream->avail_out;
    if (isal_deflate(stream) != COMP_OK || stream->avail_in + stream->avail_out == before) {
      return -1;
    }
  }
  return static_cast<int>(stream->total_out);
}

bool FastDeflateStream::Deflate(DeflateChunk* chunk) {
  state_->Reset();
  isal_zstream* stream = &state_->stream;
  if (!chunk->dictionary.empty() &&
      isal_deflate_set_dict(stream, AsUint8(chunk->dictionary.data()),
                            static_cast<uint32_t>(chunk->dictionary.size())) != COMP_OK) {
    return false;
  }
  // Room for the data as stored blocks and the block headers; grown below if ever short.
  const size_t bound = static_cast<size_t>(chunk->input_size) + chunk->input_size / 16 + 4096;
  if (chunk->output.size() < bound) chunk->output.resize(bound);
  stream->next_in = AsUint8(chunk->input.data());
  stream->avail_in = static_cast<uint32_t>(chunk->input_size);
  stream->end_of_stream = chunk->last ? 1 : 0;
  stream->flush = chunk->last ? NO_FLUSH : SYNC_FLUSH;
  for (;;) {
    stream->next_out = AsUint8(chunk->output.data() + chunk->output_size);
    stream->avail_out = static_cast<uint32_t>(chunk->output.size()) - chunk->output_size;
    const uint32_t before = stream->avail_in + stream->avail_out;
    if (isal_deflate(stream) != COMP_OK) return false;
    chunk->output_size =
        static_cast<int>(chunk->output.size()) - static_cast<int>(stream->avail_out);
    // All input is flushed once a call returns with output room left (or the stream has ended).
    const bool finished = chunk->last ? stream->internal_state.state == ZSTATE_END
                                      : stream->avail_in == 0 && stream->avail_out > 0;
    if (finished) return true;
    if (stream->avail_out == 0) {
      chunk->output.resize(chunk->output.size() + 64 * 1024);
    } else if (stream->avail_in + stream->avail_out == before) {
      return false;  // no progress
    }
  }
}

uint32_t ChunkCrc32(const char* data, int size) {
  return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(data),
                         static_cast<uint64_t>(size));
}

}  // namespace quillet
