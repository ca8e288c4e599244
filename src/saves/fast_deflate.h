// The fast deflate engine of the upload archive's chunks, and the chunks' CRC-32. Two builds of it
// exist, chosen when the program is built: ISA-L's igzip at level 3 (fast_deflate_isal.cpp, the
// Linux build) and zlib at level 1 (fast_deflate_zlib.cpp, where ISA-L is not available, as on
// Windows). Both write raw deflate that ends on a byte boundary, so either makes valid archives;
// their bytes differ, their contents do not. One object per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quillet {

struct DeflateInput;

// The fast engine's name in figures ("igzip level 3", "zlib level 1").
const char* FastEngineName();
// Its speed on one core on the game's saves, in input bytes per second.
double FastEngineBytesPerSecond();

class FastDeflateStream {
 public:
  // What the stream deflates: chunks of the archive, or the probe that tells whether the data
  // changed its kind (cheaper: igzip level 1 where igzip is built in; zlib level 1 as for chunks
  // elsewhere).
  enum class Use { kChunks, kProbe };

  explicit FastDeflateStream(Use use = Use::kChunks);
  ~FastDeflateStream();
  FastDeflateStream(const FastDeflateStream&) = delete;
  FastDeflateStream& operator=(const FastDeflateStream&) = delete;

  // Deflates `input` into `output` after its first `*output_size` bytes, growing it as needed,
  // and advances `*output_size`. False on a failure.
  bool Deflate(const DeflateInput& input, std::vector<char>* output, int* output_size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 (as in ZIP and gzip) of `size` bytes.
uint32_t ChunkCrc32(const char* data, int size);

}  // namespace quillet
