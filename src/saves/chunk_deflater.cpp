// Chunked raw deflate over zlib on a small pool of std::thread workers.
#include "saves/chunk_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace quillet {
namespace {

constexpr int kLevel = 8;
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;

// Compressibility probe: a few slices spread over the chunk, compressed quickly together.
constexpr int kSampleSlices = 4;
constexpr int kSampleSliceSize = 4096;
// A chunk is stored when the probe saves less than this share of the sampled bytes.
constexpr double kStoreThreshold = 0.985;

class RawDeflateStream {
 public:
  explicit RawDeflateStream(int level) {
    ok_ = deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemLevel,
                       Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~RawDeflateStream() {
    if (ok_) deflateEnd(&stream_);
  }
  RawDeflateStream(const RawDeflateStream&) = delete;
  RawDeflateStream& operator=(const RawDeflateStream&) = delete;

  bool ok() const { return ok_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

struct WorkerStreams {
  RawDeflateStream level8{kLevel};
  RawDeflateStream stored{0};
  RawDeflateStream probe{1};
  std::vector<char> probe_output = std::vector<char>(2 * kSampleSlices * kSampleSliceSize + 64);
};

thread_local std::unique_ptr<WorkerStreams> t_streams;

WorkerStreams* Streams() {
  if (!t_streams) t_streams = std::make_unique<WorkerStreams>();
  return t_streams.get();
}

const Bytef* AsBytes(const char* data) { return reinterpret_cast<const Bytef*>(data); }
Bytef* AsBytes(char* data) { return reinterpret_cast<Bytef*>(data); }

bool LooksIncompressible(WorkerStreams* streams, const DeflateChunk& chunk) {
  if (chunk.input_size < kSampleSlices * kSampleSliceSize * 2) return false;
  z_stream* probe = streams->probe.get();
  if (!streams->probe.ok() || deflateReset(probe) != Z_OK) return false;
  probe->next_out = AsBytes(streams->probe_output.data());
  probe->avail_out = static_cast<uInt>(streams->probe_output.size());
  const int stride = (chunk.input_size - kSampleSliceSize) / (kSampleSlices - 1);
  for (int i = 0; i < kSampleSlices; ++i) {
    probe->next_in = const_cast<Bytef*>(AsBytes(chunk.input.data() + i * stride));
    probe->avail_in = kSampleSliceSize;
    const int flush = i + 1 == kSampleSlices ? Z_FINISH : Z_NO_FLUSH;
    const int result = deflate(probe, flush);
    if (result == Z_STREAM_ERROR || (flush == Z_FINISH && result != Z_STREAM_END)) return false;
  }
  return static_cast<double>(probe->total_out) >=
         kStoreThreshold * static_cast<double>(kSampleSlices * kSampleSliceSize);
}

}  // namespace

void DeflateOneChunk(DeflateChunk* chunk) {
  chunk->ok = false;
  chunk->output_size = 0;
  chunk->crc32 = static_cast<uint32_t>(
      crc32(0, AsBytes(chunk->input.data()), static_cast<uInt>(chunk->input_size)));

  WorkerStreams* streams = Streams();
  const bool store = LooksIncompressible(streams, *chunk);
  RawDeflateStream& engine = store ? streams->stored : streams->level8;
  if (!engine.ok()) return;
  z_stream* stream = engine.get();
  if (deflateReset(stream) != Z_OK) return;
  if (!store && !chunk->dictionary.empty() &&
      deflateSetDictionary(stream, AsBytes(chunk->dictionary.data()),
                           static_cast<uInt>(chunk->dictionary.size())) != Z_OK) {
    return;
  }

  const size_t bound = deflateBound(stream, static_cast<uLong>(chunk->input_size)) + 64;
  if (chunk->output.size() < bound) chunk->output.resize(bound);
  stream->next_in = const_cast<Bytef*>(AsBytes(chunk->input.data()));
  stream->avail_in = static_cast<uInt>(chunk->input_size);
  const int flush = chunk->last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream->next_out = AsBytes(chunk->output.data() + chunk->output_size);
    stream->avail_out = static_cast<uInt>(chunk->output.size()) - chunk->output_size;
    const int result = deflate(stream, flush);
    chunk->output_size =
        static_cast<int>(chunk->output.size()) - static_cast<int>(stream->avail_out);
    if (result == Z_STREAM_ERROR) return;
    const bool finished =
        chunk->last ? result == Z_STREAM_END : stream->avail_in == 0 && stream->avail_out > 0;
    if (finished) break;
    chunk->output.resize(chunk->output.size() + 64 * 1024);
  }
  chunk->ok = true;
}

ChunkDeflater::ChunkDeflater(int threads) {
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
