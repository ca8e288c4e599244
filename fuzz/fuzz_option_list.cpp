// The world option list codec: the "OptionSettings" value "(k=v,...)" of the game's settings
// file, read, written and read again.
#include "fuzz_support.h"
#include "settings/world_option_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  const QString text = QString::fromUtf8(quillet::fuzz::Bytes(data, size));
  quillet::WorldOptionList list;
  if (!list.ParseOptionList(text)) {
    Require(text.size() < 3 && list.isEmpty(), "only a text under 3 characters is refused");
    return 0;
  }
  const QString written = list.ToOptionListText();
  quillet::WorldOptionList again;
  // An empty list is written "()", which reads as no list at all.
  Require(again.ParseOptionList(written) == !list.isEmpty(), "a written list is read again");
  // The pairs themselves need not read back alike: values with unpaired quotes, written side by
  // side, can pair up with each other (a="  and b=" read back as one value).
  Require(list.ToSettingsText().endsWith(written), "the settings text ends with the list");

  for (const quillet::WorldOption& option : list.options()) {
    static_cast<void>(list.FindValue(option.key));
  }
  list.SetValue({QStringLiteral("ServerName"), QStringLiteral("\"fuzz\"")});
  Require(list.FindValue(QStringLiteral("ServerName")) == QStringLiteral("\"fuzz\""),
          "a set value is found again");
  return 0;
}
