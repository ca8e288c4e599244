#include "saves/zlib_chunk.h"

namespace quillet {
namespace {

Bytef* AsBytes(char* data) { return reinterpret_cast<Bytef*>(data); }

}  // namespace

bool DeflateChunkWithZlib(z_stream* stream, DeflateChunk* chunk, bool use_dictionary) {
  if (use_dictionary && !chunk->dictionary.empty() &&
      deflateSetDictionary(stream, AsBytes(chunk->dictionary.data()),
                           static_cast<uInt>(chunk->dictionary.size())) != Z_OK) {
    return false;
  }
  const size_t bound = deflateBound(stream, static_cast<uLong>(chunk->input_size)) + 64;
  if (chunk->output.size() < bound) chunk->output.resize(bound);
  stream->next_in = AsBytes(chunk->input.data());
  stream->avail_in = static_cast<uInt>(chunk->input_size);
  const int flush = chunk->last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream->next_out = AsBytes(chunk->output.data() + chunk->output_size);
    stream->avail_out = static_cast<uInt>(chunk->output.size()) - chunk->output_size;
    const int result = deflate(stream, flush);
    chunk->output_size =
        static_cast<int>(chunk->output.size()) - static_cast<int>(stream->avail_out);
    if (result == Z_STREAM_ERROR) return false;
    const bool finished =
        chunk->last ? result == Z_STREAM_END : stream->avail_in == 0 && stream->avail_out > 0;
    if (finished) return true;
    chunk->output.resize(chunk->output.size() + 64 * 1024);
  }
}

}  // namespace quillet
