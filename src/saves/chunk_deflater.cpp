// Chunked raw deflate on a small pool of std::thread workers: stored blocks, the fast engine
// (fast_deflate.h) or zlib, chosen per chunk from samples.
#include "saves/chunk_deflater.h"

#include "saves/fast_deflate.h"
#include "saves/zlib_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The samples: a few slices spread over the chunk, compressed together as one small stream.
constexpr int kSampleSlices = 4;
constexpr int kSampleSliceSize = 8192;
constexpr int kSampleSize = kSampleSlices * kSampleSliceSize;
// Chunks smaller than this are not sampled: the thorough engine takes them (a few ms at most).
constexpr int kMinSampledChunk = 2 * kSampleSize;
// A chunk is stored when the fast engine saves less than this share of the sampled bytes.
constexpr double kStoreThreshold = 0.995;
// A change of the fast engine's sample ratio by more than this since the last comparison (the
// data changed its kind) compares the engines again at once.
constexpr double kDataChange = 0.05;
// The fast engine is kept while its output stays within this factor of the thorough engine's.
constexpr double kFastTolerance = 1.02;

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

}  // namespace

struct ChunkEngineStreams {
  ZlibStream thorough{kThoroughLevel};
  ZlibStream stored{0};
  FastDeflateStream fast;
  std::vector<char> sample = std::vector<char>(kSampleSize);
  std::vector<char> sample_output = std::vector<char>(2 * kSampleSize + 1024);
};

namespace {

// Each worker's own streams, made on its first chunk and freed when it ends.
thread_local std::unique_ptr<ChunkEngineStreams> t_streams;

ChunkEngineStreams* WorkerStreams() {
  if (!t_streams) t_streams = std::make_unique<ChunkEngineStreams>();
  return t_streams.get();
}

Bytef* AsBytes(char* data) { return reinterpret_cast<Bytef*>(data); }

// Output bytes of the samples through each engine as one finished stream; -1 on a failure.
int FastSampleSize(ChunkEngineStreams* streams) {
  return streams->fast.FinishedSize(streams->sample.data(), kSampleSize,
                                    streams->sample_output.data(),
                                    static_cast<int>(streams->sample_output.size()));
}

int ThoroughSampleSize(ChunkEngineStreams* streams) {
  if (!streams->thorough.Reset()) return -1;
  z_stream* stream = streams->thorough.get();
  stream->next_in = AsBytes(streams->sample.data());
  stream->avail_in = kSampleSize;
  stream->next_out = AsBytes(streams->sample_output.data());
  stream->avail_out = static_cast<uInt>(streams->sample_output.size());
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) return -1;
  return static_cast<int>(stream->total_out);
}

bool DeflateThorough(ChunkEngineStreams* streams, DeflateChunk* chunk, bool store) {
  ZlibStream& engine = store ? streams->stored : streams->thorough;
  if (!engine.Reset()) return false;
  return DeflateChunkWithZlib(engine.get(), chunk, /*use_dictionary=*/!store);
}

}  // namespace

ChunkEngine ChooseChunkEngine(const DeflateChunk& chunk, ChunkEngineStreams* streams,
                              EngineChoice* choice) {
  if (chunk.dictionary.empty()) *choice = EngineChoice{};  // an entry's first chunk
  if (chunk.input_size < kMinSampledChunk) return ChunkEngine::kThorough;
  const int stride = (chunk.input_size - kSampleSliceSize) / (kSampleSlices - 1);
  for (int i = 0; i < kSampleSlices; ++i) {
    std::memcpy(streams->sample.data() + i * kSampleSliceSize, chunk.input.data() + i * stride,
                kSampleSliceSize);
  }
  const int fast = FastSampleSize(streams);
  if (fast < 0) return ChunkEngine::kThorough;
  if (fast >= kStoreThreshold * kSampleSize) return ChunkEngine::kStored;
  const double fast_ratio = static_cast<double>(fast) / kSampleSize;
  if (choice->chunks_since_check >= kEngineCheckInterval ||
      std::abs(fast_ratio - choice->fast_ratio_at_check) > kDataChange) {
    const int thorough = ThoroughSampleSize(streams);
    choice->prefer_fast = thorough > 0 && fast <= kFastTolerance * thorough;
    choice->chunks_since_check = 0;
    choice->fast_ratio_at_check = fast_ratio;
  }
  ++choice->chunks_since_check;
  return choice->prefer_fast ? ChunkEngine::kFast : ChunkEngine::kThorough;
}

void DeflateOneChunk(DeflateChunk* chunk) {
  chunk->ok = false;
  chunk->output_size = 0;
  chunk->crc32 = ChunkCrc32(chunk->input.data(), chunk->input_size);
  ChunkEngineStreams* streams = WorkerStreams();
  switch (chunk->engine) {
    case ChunkEngine::kStored:
      chunk->ok = DeflateThorough(streams, chunk, /*store=*/true);
      break;
    case ChunkEngine::kFast:
      chunk->ok = streams->fast.Deflate(chunk);
      break;
    case ChunkEngine::kThorough:
      chunk->ok = DeflateThorough(streams, chunk, /*store=*/false);
      break;
  }
}

ChunkDeflater::ChunkDeflater(int threads)
    : sampling_streams_(std::make_unique<ChunkEngineStreams>()) {
  const int count = std::max(1, threads);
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
  chunk->engine = ChooseChunkEngine(*chunk, sampling_streams_.get(), &choice_);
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
