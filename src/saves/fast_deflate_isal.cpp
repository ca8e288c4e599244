// The fast engine over ISA-L's igzip at level 3. On the game's 1.0 saves its output is about
// 1.5 % larger than zlib's and it runs at about five times zlib's speed. Levels 2 and 1 run 1.3 to
// 1.5 times faster but leave out more matches (2.1 % and 2.4 % larger than zlib's): on a 50 Mbit/s
// uplink the time they save packing is spent sending, on slower ones more than that, and the
// archive would be beyond 2 % of zip's size. The probe (whether the data changed its kind) runs
// level 1, the cheapest.
#include "saves/fast_deflate.h"

#include "saves/chunk_deflater.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <vector>

namespace quillet {
namespace {

constexpr int kChunkLevel = 3;
constexpr uint32_t kChunkLevelBufferSize = ISAL_DEF_LVL3_DEFAULT;
constexpr int kProbeLevel = 1;
constexpr uint32_t kProbeLevelBufferSize = ISAL_DEF_LVL1_DEFAULT;
// Measured on the real-data benchmark folder (one core of the 2-core benchmark machine).
constexpr double kFastBytesPerSecond = 200e6;

uint8_t* AsUint8(const char* data) { return reinterpret_cast<uint8_t*>(const_cast<char*>(data)); }

}  // namespace

const char* FastEngineName() { return "igzip level 3"; }
double FastEngineBytesPerSecond() { return kFastBytesPerSecond; }

struct FastDeflateStream::State {
  explicit State(Use use)
      : level(use == Use::kChunks ? kChunkLevel : kProbeLevel),
        level_buffer(use == Use::kChunks ? kChunkLevelBufferSize : kProbeLevelBufferSize) {}

  int level;
  std::vector<uint8_t> level_buffer;
  isal_zstream stream{};

  void Reset() {
    isal_deflate_init(&stream);
    stream.level = static_cast<uint32_t>(level);
    stream.level_buf = level_buffer.data();
    stream.level_buf_size = static_cast<uint32_t>(level_buffer.size());
    stream.gzip_flag = IGZIP_DEFLATE;
  }
};

FastDeflateStream::FastDeflateStream(Use use) : state_(std::make_unique<State>(use)) {}
FastDeflateStream::~FastDeflateStream() = default;

bool FastDeflateStream::Deflate(const DeflateInput& input, std::vector<char>* output,
                                int* output_size) {
  state_->Reset();
  isal_zstream* stream = &state_->stream;
  if (input.dictionary_size > 0 &&
      isal_deflate_set_dict(stream, AsUint8(input.dictionary),
                            static_cast<uint32_t>(input.dictionary_size)) != COMP_OK) {
    return false;
  }
  // Room for the data as stored blocks and the block headers; grown below if ever short.
  const size_t bound = static_cast<size_t>(*output_size) + static_cast<size_t>(input.input_size) +
                       input.input_size / 16 + 4096;
  if (output->size() < bound) output->resize(bound);
  stream->next_in = AsUint8(input.input);
  stream->avail_in = static_cast<uint32_t>(input.input_size);
  stream->end_of_stream = input.last ? 1 : 0;
  stream->flush = input.last ? NO_FLUSH : SYNC_FLUSH;
  for (;;) {
    stream->next_out = AsUint8(output->data() + *output_size);
    stream->avail_out = static_cast<uint32_t>(output->size()) - *output_size;
    const uint32_t before = stream->avail_in + stream->avail_out;
    if (isal_deflate(stream) != COMP_OK) return false;
    *output_size = static_cast<int>(output->size()) - static_cast<int>(stream->avail_out);
    // All input is flushed once a call returns with output room left (or the stream has ended).
    const bool finished = input.last ? stream->internal_state.state == ZSTATE_END
                                     : stream->avail_in == 0 && stream->avail_out > 0;
    if (finished) return true;
    if (stream->avail_out == 0) {
      output->resize(output->size() + 64 * 1024);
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
