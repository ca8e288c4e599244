// The fast deflate engine of the upload archive's chunks, and the chunks' CRC-32. Two builds of it
// exist, chosen when the program is built: ISA-L's igzip at level 2 (fast_deflate_isal.cpp, the
// Linux build) and zlib at level 1 (fast_deflate_zlib.cpp, where ISA-L is not available, as on
// Windows). Both write raw deflate that ends on a byte boundary, so either makes valid archives;
// their bytes differ, their contents do not. One object per thread.
#pragma once

#include <cstdint>
#include <memory>

namespace quillet {

struct DeflateChunk;

class FastDeflateStream {
 public:
  FastDeflateStream();
  ~FastDeflateStream();
  FastDeflateStream(const FastDeflateStream&) = delete;
  FastDeflateStream& operator=(const FastDeflateStream&) = delete;

  // The size of `input` deflated as one finished stream into `output` (room for `output_size`
  // bytes); -1 on a failure.
  int FinishedSize(char* input, int input_size, char* output, int output_size);
  // Deflates `chunk` with its dictionary, ending the stream when it is the last chunk and with a
  // sync flush otherwise; fills its output.
  bool Deflate(DeflateChunk* chunk);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 (as in ZIP and gzip) of `size` bytes.
uint32_t ChunkCrc32(const char* data, int size);

}  // namespace quillet
