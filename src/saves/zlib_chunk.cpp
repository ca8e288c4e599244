/*
 * Compresses one chunk with a caller-owned z_stream, appending after the first *output_size bytes
 * of a buffer that grows as needed. A preset dictionary is set first when one is given. A middle
 * chunk ends in a sync flush, so its output is byte-aligned; the last chunk finishes the stream.
 */
#include "saves/zlib_chunk.h"

namespace quillet {
namespace {

Bytef* AsBytes(const char* data) { return reinterpret_cast<Bytef*>(const_cast<char*>(data)); }

}  // namespace

bool DeflateWithZlib(z_stream* stream, const DeflateInput& input, std::vector<char>* output,
                     int* output_size) {
  if (input.dictionary_size > 0 &&
      deflateSetDictionary(stream, AsBytes(input.dictionary),
                           static_cast<uInt>(input.dictionary_size)) != Z_OK) {
    return false;
  }
  const size_t bound = static_cast<size_t>(*output_size) +
                       deflateBound(stream, static_cast<uLong>(input.input_size)) + 64;
  if (output->size() < bound) output->resize(bound);
  stream->next_in = AsBytes(input.input);
  stream->avail_in = static_cast<uInt>(input.input_size);
  const int flush = input.last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream->next_out = AsBytes(output->data() + *output_size);
    stream->avail_out = static_cast<uInt>(output->size()) - *output_size;
    const int result = deflate(stream, flush);
    *output_size = static_cast<int>(output->size()) - static_cast<int>(stream->avail_out);
    if (result == Z_STREAM_ERROR) return false;
    // A middle chunk is done once all its input is consumed and deflate stopped with output room
    // to spare; otherwise the buffer grows by 64 KiB and deflate continues where it stopped.
    const bool finished =
        input.last ? result == Z_STREAM_END : stream->avail_in == 0 && stream->avail_out > 0;
    if (finished) return true;
    output->resize(output->size() + 64 * 1024);
  }
}

}  // namespace quillet
