// Deflates one entry of the upload archive as a series of fixed-size chunks on a few worker
// threads, so that packing uses every core while memory stays fixed whatever the file's size.
//
// Each chunk is compressed on its own (raw deflate) with the previous 32 KiB of input as its
// dictionary and ends on a byte boundary (sync flush); the last chunk of an entry ends the
// stream. Concatenated in order, the chunks form one valid deflate stream, whichever engine made
// each chunk:
// - stored deflate blocks, for a chunk whose sampled bytes do not compress (older saves are zlib
//   streams);
// - the fast engine (fast_deflate.h: ISA-L's igzip at level 2 where ISA-L is built in, as on
//   Linux; four to eight times zlib's speed on the game's Oodle-compressed saves, where the archive
//   is under 1 % larger. zlib's level 1 where it is not, as on Windows);
// - the thorough engine (zlib with a lazy-match search tuned between levels 6 and 8), kept where
//   the fast engine's output would be more than 2 % larger, as on text-like data.
// The choice is made by Submit on the packing thread from samples of the chunk, so it does not
// depend on the workers' timing: the same folder always gives the same archive.
//
// Owned and driven by one thread (the packing thread); the workers only touch the chunk they were
// given.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillet {

inline constexpr int kDeflateChunkSize = 1 << 20;
inline constexpr int kDeflateWindowSize = 32 * 1024;

enum class ChunkEngine { kStored, kFast, kThorough };

struct DeflateChunk {
  std::vector<char> input;  // kDeflateChunkSize bytes of capacity
  int input_size = 0;
  std::vector<char> dictionary;  // up to kDeflateWindowSize bytes; empty: an entry's first chunk
  bool last = false;
  ChunkEngine engine = ChunkEngine::kThorough;  // set by ChunkDeflater::Submit

  // Filled by a worker.
  std::vector<char> output;
  int output_size = 0;
  uint32_t crc32 = 0;
  bool ok = false;
  bool done = false;
};

// The deflate engines' streams and sample buffers of one thread.
struct ChunkEngineStreams;

// How often (in chunks of one entry) the fast engine is compared with the thorough one again.
inline constexpr int kEngineCheckInterval = 8;

// The current entry's choice between the fast and the thorough engine.
struct EngineChoice {
  bool prefer_fast = true;
  int chunks_since_check = kEngineCheckInterval;  // compare on the next sampled chunk
  double fast_ratio_at_check = 0;  // the fast engine's sample ratio at the last comparison
};

// The engine for `chunk` from samples of its bytes (an entry's first chunk, the one without a
// dictionary, starts a new `choice`). Every kEngineCheckInterval-th compressible chunk, and at
// once when the samples compress much better or worse than at the last comparison, they also go
// through the thorough engine, and the fast one is kept while its output stays within 2 % of it.
ChunkEngine ChooseChunkEngine(const DeflateChunk& chunk, ChunkEngineStreams* streams,
                              EngineChoice* choice);

// Compresses one chunk with its engine on the calling thread (what a worker does).
void DeflateOneChunk(DeflateChunk* chunk);

class ChunkDeflater {
 public:
  // `threads` workers (at least one).
  explicit ChunkDeflater(int threads);
  ~ChunkDeflater();
  ChunkDeflater(const ChunkDeflater&) = delete;
  ChunkDeflater& operator=(const ChunkDeflater&) = delete;

  int threads() const { return static_cast<int>(workers_.size()); }
  // Chooses the chunk's engine and queues it; it must stay alive and untouched until
  // Wait(chunk) returns.
  void Submit(DeflateChunk* chunk);
  void Wait(DeflateChunk* chunk);

 private:
  void WorkerLoop();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<DeflateChunk*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  // Used by Submit, on the packing thread.
  std::unique_ptr<ChunkEngineStreams> sampling_streams_;
  EngineChoice choice_;
};

}  // namespace quillet
