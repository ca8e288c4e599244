// A preset keeps who the server is: the identity values of the local settings file replace the
// shipped ones inside the real presets, and every other byte stays as shipped.
#include "settings/preset_identity.h"
#include "settings/config_text.h"
#include "settings/world_option_list.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// The four identity pieces exactly as every shipped preset holds them.
constexpr char kShippedIdentity[] =
    "ServerName=\"Default Palworld Server\",ServerDescription=\"\",AdminPassword=\"\","
    "ServerPassword=\"\"";

WorldOptionList Local(const QString& option_list) {
  WorldOptionList list;
  list.ParseOptionList(option_list);
  return list;
}

TEST(PresetIdentity, LocalValuesReplaceOnlyTheIdentityValuesOfEveryPreset) {
  SetSkinArchive(EmbeddedSkinArchive());
  struct Case {
    const char* name;
    QString local;        // the local file's option list
    QByteArray identity;  // what the four pieces become
    QStringList kept;
  };
  const Case cases[] = {
      {"all four",
       "(ExpRate=3,ServerName=\"Friends, (only)\",ServerDescription=\"Be nice\","
       "AdminPassword=\"adm=1\",ServerPassword=\"join\")",
       "ServerName=\"Friends, (only)\",ServerDescription=\"Be nice\",AdminPassword=\"adm=1\","
       "ServerPassword=\"join\"",
       {"ServerName", "ServerDescription", "AdminPassword", "ServerPassword"}},
      {"none", "(ExpRate=3,PublicPort=8211)", kShippedIdentity, {}},
      {"name unquoted, a password with a stray quote",
       "(ServerName=Mine,ServerPassword=\"a\"\"b\")",
       "ServerName=\"Mine\",ServerDescription=\"\",AdminPassword=\"\",ServerPassword=\"ab\"",
       {"ServerName", "ServerPassword"}},
      {"a value the form refuses keeps the preset's",
       "(ServerName=\"ends in \\\",AdminPassword=\"\")",
       "ServerName=\"Default Palworld Server\",ServerDescription=\"\",AdminPassword=\"\","
       "ServerPassword=\"\"",
       {"AdminPassword"}},
  };
  for (SettingsMode mode : {SettingsMode::kNormal, SettingsMode::kCasual, SettingsMode::kHard}) {
    const QByteArray shipped = ReadPresetText(mode);
    ASSERT_EQ(shipped.count(kShippedIdentity), 1);
    for (const Case& c : cases) {
      const PresetWithIdentity sent = KeepServerIdentity(shipped, Local(c.local));
      QByteArray expected = shipped;
      expected.replace(kShippedIdentity, c.identity);
      EXPECT_EQ(sent.text, expected) << c.name;
      EXPECT_EQ(sent.kept, c.kept) << c.name;
      QStringList reset;
      for (const char* key : kServerIdentityKeys)
        if (!c.kept.contains(key)) reset << key;
      EXPECT_EQ(sent.reset, reset) << c.name;
      EXPECT_EQ(sent.identity_kept(), reset.isEmpty()) << c.name;
      EXPECT_TRUE(sent.text.endsWith(")\r\n\r\n")) << c.name;
    }
  }
}

TEST(PresetIdentity, TextsWithoutAnOptionListAreLeftAlone) {
  const WorldOptionList local = Local("(ServerName=\"Mine\")");
  for (const QByteArray& text : {QByteArray(), QByteArray("[/Script/Pal.PalGameWorldSettings]\r\n"),
                                 QByteArray("XOptionSettings=(ServerName=\"x\")"),
                                 QByteArray("OptionSettings=(ServerName=\"x\",Broken=(1,2")}) {
    const PresetWithIdentity sent = KeepServerIdentity(text, local);
    EXPECT_EQ(sent.text, text);
    EXPECT_TRUE(sent.kept.isEmpty());
    EXPECT_TRUE(sent.reset.isEmpty());
  }
  // A bare list line is found at the start of the text too.
  EXPECT_EQ(KeepServerIdentity("OptionSettings=(ServerName=\"x\",B=1)", local).text,
            "OptionSettings=(ServerName=\"Mine\",B=1)");
}

}  // namespace
}  // namespace quillet
