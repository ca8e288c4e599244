// The option list codec: parsing, printing, the local file round trip and the Custom save text.
#include "settings/world_option_list.h"
#include "settings/catalogue.h"
#include "settings/config_text.h"
#include "settings/ini_file.h"
#include "settings/shipped_catalogue_fixture.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Tests WorldOptionList, which parses a parenthesised OptionSettings text into ordered key and
// value pairs and prints them back. It also round-trips them through the local ini file and builds
// the Custom save text. Commas split pieces except inside nesting parentheses or balanced quotes.
// A piece without exactly one = outside them is dropped. A successful parse appends to the pairs
// already held. Pairs builds the expected lists.
QList<WorldOption> Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  QList<WorldOption> out;
  for (const auto& [key, value] : pairs) out.append(WorldOption{key, value});
  return out;
}

TEST(WorldOptionListTest, ParseCases) {
  // Empty text and () fail. A list whose pieces are all dropped still succeeds, and spaces around
  // keys and values are kept.
  const struct {
    const char* text;
    bool result;
    QList<WorldOption> pairs;
  } cases[] = {
      {"", false, {}},
      {"()", false, {}},
      {"(a)", true, {}},
      {"(A=1,B,C=2=3,D=4)", true, Pairs({{"A", "1"}, {"D", "4"}})},
      {"(A=1,,=2,E=)", true, Pairs({{"A", "1"}, {"", "2"}, {"E", ""}})},
      {"(A=1,A=2)", true, Pairs({{"A", "1"}, {"A", "2"}})},
      {"[A=1]", true, Pairs({{"A", "1"}})},  // the outer characters are not examined
      {"((A=1))", true, {}},                 // one piece in parentheses: no "=" outside them
      // Parenthesised values stay whole, as the game writes them.
      {"(CrossplayPlatforms=(Steam,Xbox,PS5,Mac),X=1)", true,
       Pairs({{"CrossplayPlatforms", "(Steam,Xbox,PS5,Mac)"}, {"X", "1"}})},
      {"(X=(A=1,B=(2,3)),Y=2)", true, Pairs({{"X", "(A=1,B=(2,3))"}, {"Y", "2"}})},
      {"(S=\"a(b\",T=1)", true, Pairs({{"S", "\"a(b\""}, {"T", "1"}})},
      {"(S=\"a)b\",T=(1,2))", true, Pairs({{"S", "\"a)b\""}, {"T", "(1,2)"}})},
      // Parentheses that do not nest are no grouping: split at every comma.
      {"(A=(x,B=2)", true, Pairs({{"A", "(x"}, {"B", "2"}})},
      {"(A=x),B=2)", true, Pairs({{"A", "x)"}, {"B", "2"}})},
      {"(ServerName=\"Tom, Ann = friends\",ExpRate=2)", true,
       Pairs({{"ServerName", "\"Tom, Ann = friends\""}, {"ExpRate", "2"}})},
      {"(AdminPassword=\"a=b,c\",X=\"\",Y=1)", true,
       Pairs({{"AdminPassword", "\"a=b,c\""}, {"X", "\"\""}, {"Y", "1"}})},
      // A stray quote: no trustworthy quoting, so every comma splits.
      {"(A=\"x,B=2)", true, Pairs({{"A", "\"x"}, {"B", "2"}})},
      {"( A = 1 )", true, Pairs({{" A ", " 1 "}})},
  };
  for (const auto& c : cases) {
    WorldOptionList list;
    // Z=0 is parsed first, so each expected list starts with it. This shows that a successful
    // parse appends and a failed one changes nothing.
    list.ParseOptionList(QStringLiteral("(Z=0)"));
    EXPECT_EQ(list.ParseOptionList(QString::fromUtf8(c.text)), c.result) << c.text;
    QList<WorldOption> expected = Pairs({{"Z", "0"}});
    expected += c.pairs;
    EXPECT_EQ(list.options(), expected) << c.text;
  }
}

TEST(WorldOptionListTest, FindAndSetActOnTheFirstPair) {
  WorldOptionList list;
  ASSERT_TRUE(list.ParseOptionList("(K=1,Other=x,K=2)"));
  // Lookups are case-sensitive and stop at the first match. A missing key returns an empty value.
  EXPECT_EQ(list.FindValue("K"), "1");
  EXPECT_EQ(list.FindValue("k"), "");
  EXPECT_EQ(list.FindValue("Missing"), "");
  // SetValue replaces the first matching pair where it stands and appends unknown keys at the end.
  // The later K=2 is left alone.
  list.SetValue({"K", "3"});
  list.SetValue({"New", "4"});
  EXPECT_EQ(list.ToOptionListText(), "(K=3,Other=x,K=2,New=4)");
  EXPECT_EQ(WorldOptionList().ToOptionListText(), "()");
  // An empty list still prints its parentheses. The settings text joins the header and the
  // OptionSettings line with CRLF and has no final line break.
  EXPECT_EQ(WorldOptionList().ToSettingsText(),
            "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=()");
}

TEST(WorldOptionListTest, SampleCustomSave) {
  QTemporaryDir folder;
  const QString path = folder.filePath("VardoPalServerConfig.ini");
  WorldOptionList list;
  ASSERT_TRUE(list.ParseOptionList("(ExpRate=1.000000,PublicPort=8211)"));
  // New keys follow the parsed ones in the order they were set, while ExpRate keeps its position.
  list.SetValue({"ServerName", "\"Default Palworld Server\""});
  list.SetValue({"ExpRate", "2.5"});
  list.SetValue({"bIsPvP", "True"});
  const QString text = list.ToSettingsText();
  EXPECT_EQ(text.toUtf8(), QByteArray("[/Script/Pal.PalGameWorldSettings]\r\n"
                                      "OptionSettings=(ExpRate=2.5,PublicPort=8211,"
                                      "ServerName=\"Default Palworld Server\",bIsPvP=True)"));
  ASSERT_TRUE(list.SaveToFile(path));
  // The ini file stores only the list, from its opening parenthesis, under the same section that
  // ToSettingsText names.
  EXPECT_EQ(ReadProfileString(path, "/Script/Pal.PalGameWorldSettings", "OptionSettings"),
            text.mid(text.indexOf('(')));
}

TEST(WorldOptionListTest, LongListsAndQuotedValuesSurviveTheLocalFile) {
  QTemporaryDir folder;
  const QString path = folder.filePath("settings.ini");
  WorldOptionList list;
  // 200 keys push the list text past 2000 characters, so the round trip covers a very long line.
  for (int i = 0; i < 200; ++i) list.SetValue({QStringLiteral("Key%1").arg(i), "1.000000"});
  // Doubled quotes, commas and = inside values must all reload unchanged, pair for pair.
  list.SetValue({"ServerName", "\"Tom's, = \"\"best\"\" server\""});
  list.SetValue({"ServerPassword", "\"p=w,d\""});
  ASSERT_GT(list.ToOptionListText().size(), 2000);
  ASSERT_TRUE(list.SaveToFile(path));

  WorldOptionList reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(path));
  EXPECT_EQ(reloaded.options(), list.options());
  EXPECT_EQ(reloaded.FindValue("ServerPassword"), "\"p=w,d\"");
  EXPECT_FALSE(WorldOptionList().LoadFromFile(folder.filePath("missing.ini")));
}

using CustomSaveTest = test::ShippedCatalogueFixture;

// The file the first save creates, and the place of unknown keys through several saves, are
// checked through quillet-cli's config push, which writes the local file as it sends.
TEST_F(CustomSaveTest, FirstSaveSendsTheCatalogueKeysInOrder) {
  // With no local file and no changes, the save sends the first 88 catalogue rows with their
  // default values in catalogue order, and nothing else.
  const CustomSaveResult result = PrepareCustomSave(catalogue_, local_file_, {});
  ASSERT_TRUE(result.ok);
  WorldOptionList sent;
  const QString prefix = "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=";
  ASSERT_TRUE(result.settings_text.startsWith(prefix));
  ASSERT_TRUE(sent.ParseOptionList(result.settings_text.mid(prefix.size())));
  ASSERT_EQ(sent.options().size(), 88);
  for (qsizetype i = 0; i < 88; ++i) {
    EXPECT_EQ(sent.options()[i].key, catalogue_[i].key);
    EXPECT_EQ(sent.options()[i].value, catalogue_[i].value);
  }
  EXPECT_EQ(sent.FindValue("ServerName"), "\"Default Palworld Server\"");
  // What the session writes to the local file is what it sends.
  EXPECT_EQ(result.list.options(), sent.options());
}

}  // namespace
}  // namespace quillet
