// Raw deflate output over input, and the speed on one core, of each deflate engine the packer
// weighs (zlib levels 6 and 1 and the thorough engine's tuning, igzip levels 3, 2 and 1), over one
// whole file as a single stream: what the real-data benchmark folder is checked against.
//
//   deflate_ratios FILE [SKIP]     (SKIP: bytes at the file's start left out, e.g. 12 for a .sav
//                                   header)
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// zlib, raw deflate; `tuned` applies the packer's thorough search settings.
size_t ZlibSize(const Bytes& input, int level, bool tuned, int strategy, Bytes* output) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return 0;
  if (tuned) deflateTune(&stream, 16, 64, 128, 128);
  output->resize(deflateBound(&stream, input.size()));
  stream.next_in = const_cast<unsigned char*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = output->data();
  stream.avail_out = static_cast<uInt>(output->size());
  const int result = deflate(&stream, Z_FINISH);
  const size_t size = stream.total_out;
  deflateEnd(&stream);
  return result == Z_STREAM_END ? size : 0;
}

// igzip, raw deflate, with the level buffer size the packer gives it.
size_t IgzipSize(const Bytes& input, int level, Bytes* output) {
  const uint32_t buffer_sizes[] = {0, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT,
                                   ISAL_DEF_LVL3_DEFAULT};
  Bytes level_buffer(buffer_sizes[level]);
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.level = static_cast<uint32_t>(level);
  stream.level_buf = level_buffer.data();
  stream.level_buf_size = static_cast<uint32_t>(level_buffer.size());
  stream.gzip_flag = IGZIP_DEFLATE;
  output->resize(input.size() + input.size() / 8 + 65536);
  stream.next_in = const_cast<unsigned char*>(input.data());
  stream.avail_in = static_cast<uint32_t>(input.size());
  stream.end_of_stream = 1;
  stream.next_out = output->data();
  stream.avail_out = static_cast<uint32_t>(output->size());
  while (stream.internal_state.state != ZSTATE_END) {
    if (isal_deflate(&stream) != COMP_OK) return 0;
  }
  return stream.total_out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [SKIP]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  Bytes input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t skip = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
  if (!file || input.size() <= skip) {
    std::fprintf(stderr, "%s cannot be read\n", argv[1]);
    return 1;
  }
  input.erase(input.begin(), input.begin() + static_cast<long>(skip));

  struct Engine {
    const char* name;
    int igzip_level;  // 0: zlib
    int zlib_level;
    bool tuned;
    int strategy;
  };
  const Engine engines[] = {
      {"zlib level 6", 0, 6, false, Z_DEFAULT_STRATEGY},
      {"zlib level 1", 0, 1, false, Z_DEFAULT_STRATEGY},
      {"igzip level 3", 3, 0, false, 0},
      {"igzip level 2", 2, 0, false, 0},
      {"igzip level 1", 1, 0, false, 0},
      {"zlib, the packer's thorough engine", 0, 6, true, Z_DEFAULT_STRATEGY},
      {"zlib, Huffman coding alone", 0, 6, false, Z_HUFFMAN_ONLY},
  };
  std::printf("| engine | output/input | against zlib level 6 | MB/s on one core |\n");
  std::printf("|---|---|---|---|\n");
  Bytes output;
  double zlib6 = 0;
  for (const Engine& engine : engines) {
    const auto start = std::chrono::steady_clock::now();
    const size_t size = engine.igzip_level > 0 ? IgzipSize(input, engine.igzip_level, &output)
                                               : ZlibSize(input, engine.zlib_level, engine.tuned,
                                                          engine.strategy, &output);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (size == 0) {
      std::fprintf(stderr, "%s failed\n", engine.name);
      return 1;
    }
    const double ratio = static_cast<double>(size) / static_cast<double>(input.size());
    if (zlib6 == 0) zlib6 = ratio;
    std::printf("| %s | %.4f | %.4f | %.0f |\n", engine.name, ratio, ratio / zlib6,
                static_cast<double>(input.size()) / seconds / 1e6);
  }
  return 0;
}
