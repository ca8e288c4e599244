// The engine each chunk of the upload archive takes: the one that makes the user wait least (CPU
// time on the workers plus the output over the uplink) among those within 2 % of the thorough
// engine's size, judged on real bytes of each kind, and judged again at once when the data
// changes its kind.
#include <QByteArray>

#include <gtest/gtest.h>

#include "saves/chunk_deflater.h"
#include "saves/file_tree.h"
#include "saves/game_save_bytes.h"

namespace quillet {
namespace {

using testing::GameSaveBody;
using testing::RandomBytes;
using testing::TextBytes;

constexpr double kMbitPerSecond = 1e6 / 8;

// A full chunk from the middle of `data`: the 32 KiB before it are its dictionary.
DeflateChunk ChunkOf(const QByteArray& data, qsizetype at) {
  DeflateChunk chunk;
  chunk.dictionary.assign(data.constData() + at - kDeflateWindowSize, data.constData() + at);
  chunk.input.assign(data.constData() + at, data.constData() + at + kDeflateChunkSize);
  chunk.input_size = kDeflateChunkSize;
  return chunk;
}

const char* NameOf(ChunkEngine engine) {
  switch (engine) {
    case ChunkEngine::kStored:
      return "stored";
    case ChunkEngine::kFast:
      return "fast";
    case ChunkEngine::kThorough:
      return "thorough";
  }
  return "?";
}

TEST(ChunkEngineChoiceTest, TheEngineTheUserWaitsLeastForWithinTheSizeBound) {
  const qsizetype size = kDeflateWindowSize + kDeflateChunkSize;
  const QByteArray game = GameSaveBody(size, 11);
  const QByteArray text = TextBytes(size);
  const QByteArray older = RandomBytes(size, 12);
  struct Case {
    const char* name;
    const QByteArray* data;
    double uplink;
    int workers;
    ChunkEngine expected;
  };
  const Case cases[] = {
      // igzip's output, 1.5 % larger than zlib's, takes less to send than zlib's CPU time.
      {"GameSaveAt50Mbit", &game, 50 * kMbitPerSecond, 2, ChunkEngine::kFast},
      // On a slow uplink the 1.5 % is worth zlib's time; so it is where many cores share it.
      {"GameSaveAt1Mbit", &game, 1 * kMbitPerSecond, 2, ChunkEngine::kThorough},
      {"GameSaveAt50MbitOn32Cores", &game, 50 * kMbitPerSecond, 32, ChunkEngine::kThorough},
      // Where only the CPU time counts, stored blocks would be quickest but 6 % larger.
      {"GameSaveOnLoopback", &game, 1e10, 2, ChunkEngine::kFast},
      // igzip's output would be more than 2 % larger.
      {"TextAt50Mbit", &text, 50 * kMbitPerSecond, 2, ChunkEngine::kThorough},
      {"TextOnLoopback", &text, 1e10, 2, ChunkEngine::kThorough},
      // Nothing to gain from deflating.
      {"OlderSaveAt50Mbit", &older, 50 * kMbitPerSecond, 2, ChunkEngine::kStored},
      {"OlderSaveAt1Mbit", &older, 1 * kMbitPerSecond, 2, ChunkEngine::kStored},
  };
  for (const Case& c : cases) {
    ChunkEngineChooser chooser(PackingCosts{c.uplink, c.workers});
    const ChunkEngine engine = chooser.Choose(ChunkOf(*c.data, kDeflateWindowSize));
    EXPECT_EQ(engine, c.expected) << c.name << ": " << NameOf(engine);
  }
}

TEST(ChunkEngineChoiceTest, AChangeOfTheDataIsJudgedAtOnce) {
  const qsizetype size = kDeflateWindowSize + 3 * kDeflateChunkSize;
  const QByteArray game = GameSaveBody(size, 21);
  const QByteArray text = TextBytes(size);
  const QByteArray older = RandomBytes(size, 22);
  ChunkEngineChooser chooser(PackingCosts{50 * kMbitPerSecond, /*workers=*/2});
  const struct Step {
    const QByteArray* data;
    qsizetype at;
    ChunkEngine expected;
  } steps[] = {
      {&game, kDeflateWindowSize, ChunkEngine::kFast},
      {&game, kDeflateWindowSize + kDeflateChunkSize, ChunkEngine::kFast},
      {&text, kDeflateWindowSize, ChunkEngine::kThorough},
      {&text, kDeflateWindowSize + kDeflateChunkSize, ChunkEngine::kThorough},
      {&older, kDeflateWindowSize, ChunkEngine::kStored},
      {&game, kDeflateWindowSize + 2 * kDeflateChunkSize, ChunkEngine::kFast},
  };
  int index = 0;
  for (const Step& step : steps) {
    const ChunkEngine engine = chooser.Choose(ChunkOf(*step.data, step.at));
    EXPECT_EQ(engine, step.expected) << "chunk " << index << ": " << NameOf(engine);
    ++index;
  }
}

}  // namespace
}  // namespace quillet
