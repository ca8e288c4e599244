// Deflates one entry of the upload archive as a series of fixed-size chunks on a few worker
// threads, so that packing uses every core while memory stays fixed whatever the file's size.
//
// Each chunk is compressed on its own (raw deflate, level 8) with the previous 32 KiB of input as
// its dictionary and ends on a byte boundary (sync flush); the last chunk of an entry ends the
// stream. Concatenated in order, the chunks form one valid deflate stream. A chunk whose sampled
// bytes do not compress (the game's save files are already compressed) is written as stored
// deflate blocks instead of spending deflate effort on it.
//
// Owned and driven by one thread (the packing thread); the workers only touch the chunk they were
// given.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quillet {

inline constexpr int kDeflateChunkSize = 1 << 20;
inline constexpr int kDeflateWindowSize = 32 * 1024;

struct DeflateChunk {
  std::vector<char> input;  // kDeflateChunkSize bytes of capacity
  int input_size = 0;
  std::vector<char> dictionary;  // up to kDeflateWindowSize bytes
  bool last = false;

  // Filled by a worker.
  std::vector<char> output;
  int output_size = 0;
  uint32_t crc32 = 0;
  bool ok = false;
  bool done = false;
};

class ChunkDeflater {
 public:
  // `threads` workers (at least one).
  explicit ChunkDeflater(int threads);
  ~ChunkDeflater();
  ChunkDeflater(const ChunkDeflater&) = delete;
  ChunkDeflater& operator=(const ChunkDeflater&) = delete;

  int threads() const { return static_cast<int>(workers_.size()); }
  // Queues `chunk`; it must stay alive and untouched until Wait(chunk) returns.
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
};

// Compresses one chunk on the calling thread (what a worker does). Exposed for tests.
void DeflateOneChunk(DeflateChunk* chunk);

}  // namespace quillet
