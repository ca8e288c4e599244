// The import's reader of a game settings file: finding the OptionSettings value (joined when it was
// wrapped over several lines, refused when unbalanced) and reading its pairs with the pieces it
// cannot read, each placed on a line of the file.
#include "fuzz_support.h"
#include "settings/option_settings_text.h"
#include "settings/world_option_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  const QByteArray bytes = quillet::fuzz::Bytes(data, size);
  const quillet::OptionSettingsText found = quillet::FindOptionSettingsText(bytes);
  if (!found.ok) {
    Require(!found.error.isEmpty(), "a refused file says why");
    return 0;
  }
  Require(found.value.startsWith(QLatin1Char('(')) && found.value.endsWith(QLatin1Char(')')),
          "a value taken is parenthesised");
  Require(!found.value.contains(QLatin1Char('\n')), "a value taken is one line");
  const int lines = static_cast<int>(bytes.count('\n')) + 1;
  Require(found.first_line >= 1 && found.first_line <= found.last_line && found.last_line <= lines,
          "the value's lines lie in the file");
  qsizetype previous = 0;
  for (const auto& segment : found.segments) {
    Require(segment.offset >= previous && segment.offset <= found.value.size(),
            "line parts follow each other inside the value");
    previous = segment.offset;
  }
  quillet::WorldOptionList list;
  QList<quillet::UnreadOptionPiece> pieces;
  list.ParseOptionList(found.value, &pieces);
  for (const quillet::UnreadOptionPiece& piece : pieces) {
    Require(!piece.reason.isEmpty(), "a piece not read has a reason");
    const int line = found.LineAt(piece.offset);
    Require(line >= found.first_line && line <= found.last_line, "a piece's line is the value's");
  }
  return 0;
}
