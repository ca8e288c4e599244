/*
 * Produces deterministic, seeded bytes as a mix of literal runs and back-references for the
 * packing tests. Body draws skewed random bytes in runs, and after each run may append a short
 * near copy, a far copy, a pattern of two copies from one source separated by a differing byte, or
 * a token or a copy of an earlier token place. Take grows the buffer until it reaches the
 * requested size and then cuts it to exactly that size. GameSaveBytes puts a 12-byte head with two
 * little-endian lengths and a four-byte magic before such a body.
 */
#include "saves/game_save_bytes.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <deque>
#include <numeric>

namespace quillet::testing {
namespace {

constexpr int kSkewedValues = 14;
constexpr int kRun = 26;
// What follows a run, by probability; the rest of the time nothing.
constexpr double kNearThree = 0.340;
constexpr double kFarFour = 0.193;
constexpr double kLazyTrap = 0.155;
constexpr double kDeepCopy = 0.1845;
constexpr int kTokens = 4;
constexpr qsizetype kTokenReach = 4096;
constexpr qsizetype kWindow = 32 * 1024;

class Body {
 public:
  explicit Body(quint32 seed) : random_(seed) {
    std::array<int, 256> values;
    std::iota(values.begin(), values.end(), 0);
    for (int i = 255; i > 0; --i) std::swap(values[i], values[random_.bounded(i + 1)]);
    std::iota(table_.begin(), table_.end(), 0);
    // Each of the first 14 shuffled values is remapped to its partner, so Byte never yields the 14
    // sources and yields each of the 14 partners twice as often.
    for (int i = 0; i < kSkewedValues; ++i) table_[values[2 * i]] = values[2 * i + 1];
    for (QByteArray& token : tokens_) {
      for (int i = 0; i < 4; ++i) token.append(Byte());
    }
    // 64 starting bytes let the first near copy, which reaches back at most 64 bytes, read only
    // written data.
    for (int i = 0; i < 64; ++i) out_.append(Byte());
  }

  QByteArray Take(qint64 size) {
    while (out_.size() < size) Grow();
    out_.truncate(size);
    return out_;
  }

 private:
  char Byte() { return static_cast<char>(table_[random_.generate() & 0xFF]); }
  void Run() {
    // Run length is uniform from 13 to 39, the upper bound being exclusive after the +1.
    const int length = static_cast<int>(random_.bounded(kRun / 2, kRun * 3 / 2 + 1));
    for (int i = 0; i < length; ++i) out_.append(Byte());
  }
  void Copy(qsizetype from, int length) { out_.append(out_.mid(from, length)); }

  // A run of random bytes and the match that follows it (see make_save_folder.py).
  void Grow() {
    Run();
    const double kind = random_.generateDouble();
    if (kind < kNearThree) {
      // A 3-byte copy from 3 to 64 bytes back.
      Copy(out_.size() - random_.bounded(3, 65), 3);
    } else if (kind < kNearThree + kFarFour) {
      // Only once 32 KiB exist: a 4-byte copy from 8192 to 32767 bytes back.
      if (out_.size() >= kWindow) Copy(out_.size() - random_.bounded(8192, int{kWindow}), 4);
    } else if (kind < kNearThree + kFarFour + kLazyTrap) {
      const int reach = static_cast<int>(std::min<qsizetype>(out_.size(), 2048));
      const qsizetype from = out_.size() - random_.bounded(8, reach + 1);
      const char x = Byte();
      out_.append(x);
      Copy(from, 3);
      // XOR with 0x55 makes this byte differ from the source's fourth byte, so the first copy
      // matches only 3 bytes, while the later x and 6-byte copy repeat the same source at length
      // 6.
      out_.append(static_cast<char>(out_[from + 3] ^ 0x55));
      Run();
      out_.append(x);
      Copy(from, 6);
    } else if (kind < kNearThree + kFarFour + kLazyTrap + kDeepCopy) {
      const int token = static_cast<int>(random_.bounded(kTokens));
      std::deque<qsizetype>& places = places_[token];
      while (!places.empty() && places.front() < out_.size() - kTokenReach) places.pop_front();
      const qsizetype here = out_.size();
      // With more than five places, it copies 6 to 10 bytes from any place but the newest five;
      // otherwise it appends the token's four bytes.
      if (places.size() > 5) {
        const qsizetype from = places[random_.bounded(static_cast<int>(places.size()) - 5)];
        places.push_back(here);
        Copy(from, static_cast<int>(random_.bounded(6, 11)));
      } else {
        places.push_back(here);
        out_.append(tokens_[token]);
      }
    }
  }

  QRandomGenerator random_;
  std::array<int, 256> table_{};
  std::array<QByteArray, kTokens> tokens_;
  std::array<std::deque<qsizetype>, kTokens> places_;
  QByteArray out_;
};

}  // namespace

QByteArray GameSaveBody(qint64 size, quint32 seed) { return Body(seed).Take(size); }

QByteArray GameSaveBytes(qint64 size, quint32 seed) {
  QByteArray head(12, '\0');
  // The first length is three times `size`, the second is `size`, and bytes 8 to 11 take "PlM1".
  qToLittleEndian<quint32>(static_cast<quint32>(size * 3), head.data());
  qToLittleEndian<quint32>(static_cast<quint32>(size), head.data() + 4);
  head.replace(8, 4, QByteArrayLiteral("PlM1"));
  return head + GameSaveBody(size, seed);
}

}  // namespace quillet::testing
