// The first bytes of a world's .sav files as the save check reads them: the verdict on the game's
// save header for the input as a whole file, and for the same header with more or fewer bytes
// after it.
#include "fuzz_support.h"
#include "saves/save_check.h"

namespace {

using quillet::JudgeSaveHeader;
using quillet::SaveHeaderVerdict;
using quillet::fuzz::Require;

bool AllZeros(const QByteArray& bytes) {
  for (const char c : bytes)
    if (c != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray file = quillet::fuzz::Bytes(data, size);
  const QByteArray head = file.left(quillet::kSaveHeaderReadSize);
  const auto length = static_cast<qint64>(file.size());
  const SaveHeaderVerdict verdict = JudgeSaveHeader(head, length);
  Require(verdict == JudgeSaveHeader(head, length), "the same bytes get the same verdict");
  if (length < 12) Require(verdict == SaveHeaderVerdict::kCutShort, "a short file is cut short");
  if (length >= 12 && AllZeros(file.left(12)))
    Require(verdict == SaveHeaderVerdict::kDamaged, "a header of zeros is damaged");
  // An unknown form stays unknown whatever follows it; a known one is never called unknown for
  // its length alone.
  for (const qint64 other : {length + 1, length + 4096, length > 0 ? length - 1 : 0}) {
    if (head.size() < quillet::kSaveHeaderReadSize && other > length) continue;  // head is whole
    const SaveHeaderVerdict changed = JudgeSaveHeader(head, other);
    if (verdict == SaveHeaderVerdict::kUnrecognised && other >= 24)
      Require(changed == SaveHeaderVerdict::kUnrecognised, "an unknown form stays unknown");
    if (verdict == SaveHeaderVerdict::kSound && other >= 24)
      Require(changed != SaveHeaderVerdict::kUnrecognised, "a known form stays known");
  }
  return 0;
}
