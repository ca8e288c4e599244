// The INI reader and editor as the settings code uses it on PalWorldSettings.ini: read the
// "OptionSettings" value of the world settings section, write it back, read the file again.
#include "fuzz_support.h"
#include "settings/ini_file.h"
#include "settings/world_option_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  const QByteArray bytes = quillet::fuzz::Bytes(data, size);
  const QString section = QString::fromLatin1(quillet::kWorldSettingsSection);
  const QString key = QString::fromLatin1(quillet::kOptionSettingsKey);

  quillet::IniFile ini;
  ini.LoadText(bytes);
  // Without carriage returns there is one line-end form, and an unchanged file is written as read.
  if (!bytes.contains('\r'))
    Require(ini.ToText() == bytes, "an unchanged file is kept byte for byte");

  QString value;
  const bool found = ini.Value(section, key, &value);
  quillet::WorldOptionList options;
  if (found) options.ParseOptionList(value);
  const QString written = options.ToOptionListText();
  // A value holding a line break cannot be stored (a carriage return inside a line can be read).
  const bool storable =
      !written.contains(QLatin1Char('\r')) && !written.contains(QLatin1Char('\n'));
  Require(ini.SetValue(section, key, written) == storable, "a one-line value can be stored");
  if (!storable) return 0;
  QString read_back;
  Require(ini.Value(section, key, &read_back) && read_back == written,
          "the stored value reads back");

  quillet::IniFile reloaded;
  reloaded.LoadText(ini.ToText());
  QString reloaded_value;
  Require(reloaded.Value(section, key, &reloaded_value) && reloaded_value == written,
          "the written file gives the stored value");
  return 0;
}
