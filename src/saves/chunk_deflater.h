// Deflates one entry of the upload archive as a series of fixed-size chunks on a few worker
// threads, so that packing uses every core while memory stays fixed whatever the file's size.
//
// Each chunk is compressed on its own (raw deflate) with the previous 32 KiB of input as its
// dictionary and ends on a byte boundary (sync flush); the last chunk of an entry ends the
// stream. Concatenated in order, the chunks form one valid deflate stream, whichever engine made
// each chunk:
// - stored deflate blocks (older saves are zlib streams, which do not compress);
// - the fast engine (fast_deflate.h: ISA-L's igzip at level 3 where ISA-L is built in, as on
//   Linux; zlib's level 1 where it is not, as on Windows);
// - the thorough engine (zlib with a lazy-match search tuned between levels 6 and 8).
// Each chunk takes the engine that makes the user wait least: the CPU time of deflating it,
// shared by the workers, plus the time its output takes over the uplink, among the engines whose
// output stays within 2 % of the thorough engine's (so the archive stays within 2 % of what
// zip -8 makes). The sizes are estimated from samples of the chunk, deflated as the chunk would
// be (with the 32 KiB before them as dictionary). The choice is made by Submit on the packing
// thread, so it does not depend on the workers' timing: the same folder always gives the same
// archive on the same machine.
//
// Owned and driven by one thread (the packing thread); the workers only touch the chunk they were
// given.
#pragma once

#include <array>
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
inline constexpr int kChunkEngineCount = 3;

// What one run of a deflate engine works on: `input`, with `dictionary` (the bytes before it, at
// most 32 KiB; none at an entry's start) as its history. It ends the stream when `last`, and ends
// with a sync flush otherwise.
struct DeflateInput {
  const char* dictionary = nullptr;
  int dictionary_size = 0;
  const char* input = nullptr;
  int input_size = 0;
  bool last = false;
};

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

  DeflateInput AsInput() const {
    return {dictionary.data(), static_cast<int>(dictionary.size()), input.data(), input_size, last};
  }
};

// The uplink the packer plans for: 50 Mbit/s. Where 1 % of a 236 MB world takes 0.4 s to send.
inline constexpr double kPlannedUplinkBytesPerSecond = 6.25e6;

// What the engine choice weighs: sending a byte over the uplink against the CPU time, which
// `workers` threads share.
struct PackingCosts {
  double uplink_bytes_per_second = kPlannedUplinkBytesPerSecond;
  int workers = 1;
};

// How often (in chunks of one entry) the engines are compared again on samples.
inline constexpr int kEngineCheckInterval = 16;

// Chooses each chunk's engine from samples of it. Every kEngineCheckInterval-th sampled chunk,
// and at once when a probe of the chunk compresses much better or worse than at the last
// comparison (the data changed its kind), the samples go through the fast and the thorough engine,
// and the cheapest engine within the size bound is kept until the next comparison, from one entry
// to the next (a world's files are mostly of one kind). Chunks too small to sample take the
// thorough engine. One thread.
class ChunkEngineChooser {
 public:
  explicit ChunkEngineChooser(const PackingCosts& costs);
  ~ChunkEngineChooser();
  ChunkEngineChooser(const ChunkEngineChooser&) = delete;
  ChunkEngineChooser& operator=(const ChunkEngineChooser&) = delete;

  ChunkEngine Choose(const DeflateChunk& chunk);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Compresses one chunk with its engine on the calling thread (what a worker does).
void DeflateOneChunk(DeflateChunk* chunk);

class ChunkDeflater {
 public:
  // `threads` workers (at least one); the engine choice plans for the planned uplink.
  explicit ChunkDeflater(int threads);
  ~ChunkDeflater();
  ChunkDeflater(const ChunkDeflater&) = delete;
  ChunkDeflater& operator=(const ChunkDeflater&) = delete;

  int threads() const { return static_cast<int>(workers_.size()); }
  // Chooses the chunk's engine and queues it; it must stay alive and untouched until
  // Wait(chunk) returns.
  void Submit(DeflateChunk* chunk);
  void Wait(DeflateChunk* chunk);
  // How many chunks each engine was given so far.
  int chunks(ChunkEngine engine) const { return chunks_[static_cast<int>(engine)]; }

 private:
  void WorkerLoop();

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<DeflateChunk*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  // Used by Submit, on the packing thread.
  std::unique_ptr<ChunkEngineChooser> chooser_;
  std::array<int, kChunkEngineCount> chunks_{};
};

}  // namespace quillet
