// Chunked raw deflate on a small pool of std::thread workers: stored blocks, the fast engine
// (fast_deflate.h) or zlib, chosen per chunk by what the user waits for.
#include "saves/chunk_deflater.h"

#include "saves/fast_deflate.h"
#include "saves/zlib_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace quillet {
namespace {

// The thorough engine: zlib from level 6 with a deeper lazy-match search. On text-like data it
// makes archives within about 2 % of level 8 at more than twice its speed; on data with few
// matches (the game's saves) it is as good as level 8.
constexpr int kThoroughLevel = 6;
constexpr int kThoroughGoodLength = 16;
constexpr int kThoroughMaxLazy = 64;
constexpr int kThoroughNiceLength = 128;
constexpr int kThoroughMaxChain = 128;
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;

// The engines' speeds on one core, in input bytes per second: the thorough engine on the game's
// saves (measured on the real-data benchmark folder, as the fast engine's), and stored blocks (a
// copy). The fast engine gives its own (FastEngineBytesPerSecond).
constexpr double kThoroughBytesPerSecond = 35e6;
constexpr double kStoredBytesPerSecond = 2e9;
// Stored blocks add 5 bytes to every 65535.
constexpr double kStoredRatio = 1.0 + 5.0 / 65535;
// Every engine's output stays within this factor of the thorough engine's.
constexpr double kSizeBound = 1.02;

// The samples: slices at the chunk's start and end, each deflated with the 32 KiB before it as
// its dictionary, as the chunk itself is. Smaller slices judge worse: each one is a deflate block
// of its own, whose header weighs more the smaller it is (at 8 KiB igzip's output looks 0.3 %
// larger against zlib's than over whole chunks; at 32 KiB 0.1 %). The probe deflates the first
// slice alone with the probe stream.
constexpr int kSampleSlices = 2;
constexpr int kSampleSliceSize = 32 * 1024;
constexpr int kSampledBytes = kSampleSlices * kSampleSliceSize;
// Chunks smaller than this are not sampled: the thorough engine takes them (a few ms at most).
// From this size on the second slice has a whole window of the chunk before it.
constexpr int kMinSampledChunk = 4 * kSampleSliceSize;
// A change of the probe's ratio by more than this since the last comparison means the data
// changed its kind: the engines are compared again at once.
constexpr double kDataChange = 0.02;

class ZlibStream {
 public:
  explicit ZlibStream(int level) : level_(level) {
    ok_ = deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemLevel,
                       Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~ZlibStream() {
    if (ok_) deflateEnd(&stream_);
  }
  ZlibStream(const ZlibStream&) = delete;
  ZlibStream& operator=(const ZlibStream&) = delete;

  // Ready for a new stream; the thorough engine's search settings are set again after each reset
  // (a reset restores the level's own).
  bool Reset() {
    if (!ok_ || deflateReset(&stream_) != Z_OK) return false;
    if (level_ != kThoroughLevel) return true;
    return deflateTune(&stream_, kThoroughGoodLength, kThoroughMaxLazy, kThoroughNiceLength,
                       kThoroughMaxChain) == Z_OK;
  }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
  int level_ = 0;
  bool ok_ = false;
};

// Each worker's own streams, made on its first chunk and freed when it ends.
struct WorkerStreams {
  ZlibStream thorough{kThoroughLevel};
  ZlibStream stored{0};
  FastDeflateStream fast;
};
thread_local std::unique_ptr<WorkerStreams> t_streams;

WorkerStreams* ThisWorkersStreams() {
  if (!t_streams) t_streams = std::make_unique<WorkerStreams>();
  return t_streams.get();
}

// Sample slice `index` of `chunk` (at least kMinSampledChunk bytes) with its dictionary.
DeflateInput SampleSlice(const DeflateChunk& chunk, int index) {
  const int stride = (chunk.input_size - kSampleSliceSize) / (kSampleSlices - 1);
  const int offset = index * stride;
  DeflateInput slice;
  slice.input = chunk.input.data() + offset;
  slice.input_size = kSampleSliceSize;
  if (offset == 0) {
    slice.dictionary = chunk.dictionary.data();
    slice.dictionary_size = static_cast<int>(chunk.dictionary.size());
  } else {
    slice.dictionary = slice.input - kDeflateWindowSize;
    slice.dictionary_size = kDeflateWindowSize;
  }
  return slice;
}

// The seconds per input byte that an engine makes the user wait: its CPU time shared by the
// workers, and its output over the uplink.
double WaitPerByte(const PackingCosts& costs, double bytes_per_second, double output_ratio) {
  return 1.0 / (bytes_per_second * std::max(1, costs.workers)) +
         output_ratio / costs.uplink_bytes_per_second;
}

}  // namespace

struct ChunkEngineChooser::State {
  PackingCosts costs;
  ZlibStream thorough_stream{kThoroughLevel};
  FastDeflateStream fast_stream;
  FastDeflateStream probe_stream{FastDeflateStream::Use::kProbe};
  std::vector<char> sample_output;
  // The choice, kept from one entry to the next while the probe finds the same kind of data.
  ChunkEngine engine = ChunkEngine::kThorough;
  int chunks_since_check = kEngineCheckInterval;
  double probe_ratio_at_check = -1;

  // The output bytes of a slice through each engine and the probe; -1 on a failure.
  int FastSize(const DeflateInput& slice) {
    int size = 0;
    return fast_stream.Deflate(slice, &sample_output, &size) ? size : -1;
  }
  int ProbeSize(const DeflateInput& slice) {
    int size = 0;
    return probe_stream.Deflate(slice, &sample_output, &size) ? size : -1;
  }
  int ThoroughSize(const DeflateInput& slice) {
    int size = 0;
    if (!thorough_stream.Reset()) return -1;
    return DeflateWithZlib(thorough_stream.get(), slice, &sample_output, &size) ? size : -1;
  }

  // The engine that makes the user wait least for data that the fast and the thorough engines
  // deflate to these shares of its size, among those within the size bound of the thorough one.
  ChunkEngine Cheapest(double fast_ratio, double thorough_ratio) const {
    struct Option {
      ChunkEngine engine;
      double bytes_per_second;
      double ratio;
    };
    const Option options[] = {
        {ChunkEngine::kThorough, kThoroughBytesPerSecond, thorough_ratio},
        {ChunkEngine::kFast, FastEngineBytesPerSecond(), fast_ratio},
        {ChunkEngine::kStored, kStoredBytesPerSecond, kStoredRatio},
    };
    ChunkEngine best = ChunkEngine::kThorough;
    double best_wait = std::numeric_limits<double>::infinity();
    for (const Option& option : options) {
      if (option.ratio > kSizeBound * thorough_ratio) continue;
      const double wait = WaitPerByte(costs, option.bytes_per_second, option.ratio);
      if (wait < best_wait) {
        best = option.engine;
        best_wait = wait;
      }
    }
    return best;
  }

  // Compares the engines on the chunk's slices. False on a failure.
  bool Compare(const DeflateChunk& chunk) {
    int fast = 0;
    int thorough = 0;
    for (int i = 0; i < kSampleSlices; ++i) {
      const DeflateInput slice = SampleSlice(chunk, i);
      const int fast_size = FastSize(slice);
      const int thorough_size = ThoroughSize(slice);
      if (fast_size < 0 || thorough_size < 0) return false;
      fast += fast_size;
      thorough += thorough_size;
    }
    engine = Cheapest(static_cast<double>(fast) / kSampledBytes,
                      static_cast<double>(thorough) / kSampledBytes);
    return true;
  }
};

ChunkEngineChooser::ChunkEngineChooser(const PackingCosts& costs)
    : state_(std::make_unique<State>()) {
  state_->costs = costs;
}

ChunkEngineChooser::~ChunkEngineChooser() = default;

ChunkEngine ChunkEngineChooser::Choose(const DeflateChunk& chunk) {
  State& state = *state_;
  if (chunk.input_size < kMinSampledChunk) return ChunkEngine::kThorough;
  const int probe = state.ProbeSize(SampleSlice(chunk, 0));
  if (probe < 0) return ChunkEngine::kThorough;
  const double probe_ratio = static_cast<double>(probe) / kSampleSliceSize;
  if (state.chunks_since_check >= kEngineCheckInterval ||
      std::abs(probe_ratio - state.probe_ratio_at_check) > kDataChange) {
    if (!state.Compare(chunk)) return ChunkEngine::kThorough;
    state.chunks_since_check = 0;
    state.probe_ratio_at_check = probe_ratio;
  }
  ++state.chunks_since_check;
  return state.engine;
}

void DeflateOneChunk(DeflateChunk* chunk) {
  chunk->ok = false;
  chunk->output_size = 0;
  chunk->crc32 = ChunkCrc32(chunk->input.data(), chunk->input_size);
  WorkerStreams* streams = ThisWorkersStreams();
  DeflateInput input = chunk->AsInput();
  switch (chunk->engine) {
    case ChunkEngine::kStored:
      // Stored blocks refer to nothing before them.
      input.dictionary = nullptr;
      input.dictionary_size = 0;
      chunk->ok = streams->stored.Reset() && DeflateWithZlib(streams->stored.get(), input,
                                                             &chunk->output, &chunk->output_size);
      break;
    case ChunkEngine::kFast:
      chunk->ok = streams->fast.Deflate(input, &chunk->output, &chunk->output_size);
      break;
    case ChunkEngine::kThorough:
      chunk->ok = streams->thorough.Reset() && DeflateWithZlib(streams->thorough.get(), input,
                                                               &chunk->output, &chunk->output_size);
      break;
  }
}

ChunkDeflater::ChunkDeflater(int threads) {
  const int count = std::max(1, threads);
  chooser_ =
      std::make_unique<ChunkEngineChooser>(PackingCosts{kPlannedUplinkBytesPerSecond, count});
  for (int i = 0; i < count; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ChunkDeflater::~ChunkDeflater() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ChunkDeflater::Submit(DeflateChunk* chunk) {
  chunk->engine = chooser_->Choose(*chunk);
  ++chunks_[static_cast<int>(chunk->engine)];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chunk->done = false;
    queue_.push_back(chunk);
  }
  work_ready_.notify_one();
}

void ChunkDeflater::Wait(DeflateChunk* chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  work_done_.wait(lock, [chunk] { return chunk->done; });
}

void ChunkDeflater::WorkerLoop() {
  for (;;) {
    DeflateChunk* chunk = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      chunk = queue_.front();
      queue_.pop_front();
    }
    DeflateOneChunk(chunk);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk->done = true;
    }
    work_done_.notify_all();
  }
  t_streams.reset();
}

}  // namespace quillet
