// What a Custom save would change against the local file, as one table.
#include "settings/settings_diff.h"
#include "settings/shipped_catalogue_fixture.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using SettingsDiffTest = test::ShippedCatalogueFixture;

WorldOptionList List(const char* text) {
  WorldOptionList list;
  list.ParseOptionList(QString::fromUtf8(text));
  return list;
}

TEST_F(SettingsDiffTest, Cases) {
  const struct {
    const char* before;
    const char* after;
    QList<SettingChange> changes;
  } cases[] = {
      {"(ExpRate=1.000000)", "(ExpRate=1.000000)", {}},
      {"", "", {}},
      {"(ExpRate=1.000000,PublicPort=8211)",
       "(ExpRate=2.5,PublicPort=8211)",
       {{"ExpRate", "Exp Rate", "1.000000", "2.5", false}}},
      // Values compare as written: "1" is not "1.000000".
      {"(ExpRate=1.000000)", "(ExpRate=1)", {{"ExpRate", "Exp Rate", "1.000000", "1", false}}},
      // A key the old list lacks is added; a key the catalogue lacks is named by its key.
      {"(A=1)",
       "(A=1,AllowConnectPlatform=Steam,bIsPvP=True)",
       {{"AllowConnectPlatform", "AllowConnectPlatform", "", "Steam", true},
        {"bIsPvP", "Enable PvP", "", "True", true}}},
      // An empty old value is a value, not a missing key.
      {"(AdminPassword=)",
       "(AdminPassword=\"\")",
       {{"AdminPassword", "Admin Password", "", "\"\"", false}}},
      // Only the first pair of a key counts, in both lists.
      {"(K=1,K=2)", "(K=1,K=3)", {}},
      {"(K=2)", "(K=1,K=2)", {{"K", "K", "2", "1", false}}},
      // Keys only the old list holds are no change (a save never removes a key).
      {"(Gone=1,ExpRate=2)", "(ExpRate=2)", {}},
      // An addition with the catalogue's default value is marked as such (a first save).
      {"()",
       "(ExpRate=1.000000,DeathPenalty=Item,bIsPvP=False,ServerName=\"Default Palworld Server\")",
       {{"ExpRate", "Exp Rate", "", "1.000000", true, true},
        {"DeathPenalty", "Death Penalty", "", "Item", true, true},
        {"bIsPvP", "Enable PvP", "", "False", true, true},
        {"ServerName", "Server Name", "", "\"Default Palworld Server\"", true, true}}},
  };
  for (const auto& c : cases) {
    const QList<SettingChange> changes = DiffOptionLists(catalogue_, List(c.before), List(c.after));
    EXPECT_EQ(changes.size(), c.changes.size()) << c.before << " -> " << c.after;
    for (qsizetype i = 0; i < std::min(changes.size(), c.changes.size()); ++i) {
      EXPECT_EQ(changes[i].key, c.changes[i].key) << c.after;
      EXPECT_EQ(changes[i].name, c.changes[i].name) << c.after;
      EXPECT_EQ(changes[i].old_value, c.changes[i].old_value) << c.after;
      EXPECT_EQ(changes[i].new_value, c.changes[i].new_value) << c.after;
      EXPECT_EQ(changes[i].added, c.changes[i].added) << c.after;
      EXPECT_EQ(changes[i].added_default, c.changes[i].added_default) << c.after;
    }
  }
}

TEST_F(SettingsDiffTest, SummaryCountsTheDefaultAdditions) {
  const ChangeSummary summary = SummarizeChanges(DiffOptionLists(
      catalogue_, List("(ExpRate=1.000000)"),
      List("(ExpRate=2,bIsPvP=True,DeathPenalty=Item,AllowConnectPlatform=Steam,RCONPort=25575)")));
  QStringList listed;
  for (const SettingChange& change : summary.listed) listed << change.key;
  EXPECT_EQ(listed, QStringList({"ExpRate", "bIsPvP", "AllowConnectPlatform"}));
  EXPECT_EQ(summary.defaults_added, 2);  // DeathPenalty and RCONPort
}

TEST_F(SettingsDiffTest, NamesComeFromTheCatalogue) {
  const QList<SettingChange> changes =
      DiffOptionLists(catalogue_, List("(x=1)"), List("(SupplyDropSpan=90,RCONPort=1)"));
  ASSERT_EQ(changes.size(), 2);
  EXPECT_EQ(changes[0].name, "Meteorite / supply drop interval (minutes)");
  EXPECT_EQ(changes[1].name, "Port number for RCON");
}

}  // namespace
}  // namespace quillet
