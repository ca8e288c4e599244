// The shipped settings catalogue and the tolerant loading of catalogue texts.
#include "settings/catalogue.h"
#include "settings/range_check.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

const char* const kKeys[] = {"ServerName",
                             "ServerDescription",
                             "AdminPassword",
                             "ServerPassword",
                             "AutoSaveSpan",
                             "Difficulty",
                             "DayTimeSpeedRate",
                             "NightTimeSpeedRate",
                             "ExpRate",
                             "PalCaptureRate",
                             "CollectionDropRate",
                             "EnemyDropItemRate",
                             "ItemWeightRate",
                             "SupplyDropSpan",
                             "PalEggDefaultHatchingTime",
                             "DeathPenalty",
                             "PalSpawnNumRate",
                             "PalDamageRateAttack",
                             "PalDamageRateDefense",
                             "PlayerDamageRateAttack",
                             "PlayerDamageRateDefense",
                             "PlayerStomachDecreaceRate",
                             "PlayerStaminaDecreaceRate",
                             "PlayerAutoHPRegeneRate",
                             "PlayerAutoHpRegeneRateInSleep",
                             "PalStomachDecreaceRate",
                             "PalStaminaDecreaceRate",
                             "PalAutoHPRegeneRate",
                             "PalAutoHpRegeneRateInSleep",
                             "BuildObjectDamageRate",
                             "BuildObjectDeteriorationDamageRate",
                             "BuildObjectHpRate",
                             "CollectionObjectHpRate",
                             "CollectionObjectRespawnSpeedRate",
                             "bEnablePlayerToPlayerDamage",
                             "bEnableFriendlyFire",
                             "bEnableInvaderEnemy",
                             "bEnableAimAssistPad",
                             "bEnableAimAssistKeyboard",
                             "DropItemMaxNum",
                             "BaseCampMaxNum",
                             "BaseCampWorkerMaxNum",
                             "DropItemAliveMaxHours",
                             "bAutoResetGuildNoOnlinePlayers",
                             "AutoResetGuildTimeNoOnlinePlayers",
                             "GuildPlayerMaxNum",
                             "WorkSpeedRate",
                             "bCanPickupOtherGuildDeathPenaltyDrop",
                             "bEnableFastTravel",
                             "bIsStartLocationSelectByMap",
                             "bExistPlayerAfterLogout",
                             "bEnableDefenseOtherGuildPlayer",
                             "CoopPlayerMaxNum",
                             "ServerPlayerMaxNum",
                             "BaseCampMaxNumInGuild",
                             "MaxBuildingLimitNum",
                             "bShowPlayerList",
                             "bHardcore",
                             "bCharacterRecreateInHardcore",
                             "bPalLost",
                             "bBuildAreaLimit",
                             "EnablePredatorBossPal",
                             "RandomizerType",
                             "RandomizerSeed",
                             "bIsRandomizerPalLevelRandom",
                             "RCONEnabled",
                             "RCONPort",
                             "RESTAPIEnabled",
                             "RESTAPIPort",
                             "ChatPostLimitPerMinute",
                             "bAllowGlobalPalboxExport",
                             "bAllowGlobalPalboxImport",
                             "RespawnPenaltyTimeScale",
                             "RespawnPenaltyDurationThreshold",
                             "ItemCorruptionMultiplier",
                             "GuildRejoinCooldownMinutes",
                             "EquipmentDurabilityDamageRate",
                             "bIsShowJoinLeftMessage",
                             "bEnableFastTravelOnlyBaseCamp",
                             "bIsPvP",
                             "bDisplayPvPItemNumOnWorldMap_Player",
                             "bDisplayPvPItemNumOnWorldMap_BaseCamp",
                             "bAllowEnhanceStat_WorkSpeed",
                             "bAllowEnhanceStat_Weight",
                             "bAllowEnhanceStat_Stamina",
                             "bAllowEnhanceStat_Health",
                             "bAllowEnhanceStat_Attack",
                             "bAllowClientMod"};

class ShippedCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive()));
    LoadCatalogue(&items_);
  }
  void TearDown() override { ClearSkinArchive(); }
  const EditItemModel& Item(const char* key) {
    const EditItemModel* item = FindCatalogueItem(items_, key);
    EXPECT_NE(item, nullptr) << key;
    static const EditItemModel missing;
    return item ? *item : missing;
  }
  QList<EditItemModel> items_;
};

TEST_F(ShippedCatalogueTest, KeysKindsAndCounts) {
  ASSERT_EQ(items_.size(), 88);
  int counts[3] = {0, 0, 0};
  for (qsizetype i = 0; i < items_.size(); ++i) {
    EXPECT_EQ(items_[i].key, kKeys[i]) << i;
    EXPECT_FALSE(items_[i].name.isEmpty()) << kKeys[i];
    ASSERT_GE(items_[i].type, 0);
    ASSERT_LE(items_[i].type, 2);
    ++counts[items_[i].type];
  }
  EXPECT_EQ(counts[kEditText], 52);
  EXPECT_EQ(counts[kEditSwitch], 33);
  EXPECT_EQ(counts[kEditDropDown], 3);
}

TEST_F(ShippedCatalogueTest, DefaultsFitTheirKind) {
  const QSet<QString> true_switches = {"bEnableInvaderEnemy",
                                       "bEnableAimAssistPad",
                                       "bEnableFastTravel",
                                       "bIsStartLocationSelectByMap",
                                       "bAllowGlobalPalboxExport",
                                       "bAllowGlobalPalboxImport",
                                       "bIsShowJoinLeftMessage",
                                       "bEnableFastTravelOnlyBaseCamp",
                                       "bDisplayPvPItemNumOnWorldMap_Player",
                                       "bDisplayPvPItemNumOnWorldMap_BaseCamp",
                                       "bAllowEnhanceStat_WorkSpeed",
                                       "bAllowEnhanceStat_Weight",
                                       "bAllowEnhanceStat_Stamina",
                                       "bAllowEnhanceStat_Health",
                                       "bAllowEnhanceStat_Attack"};
  int ranged = 0;
  for (const EditItemModel& item : items_) {
    if (item.type == kEditSwitch) {
      EXPECT_EQ(item.default_value, true_switches.contains(item.key) ? "True" : "False")
          << item.key.toStdString();
    } else if (item.type == kEditText && !item.allowed_range.isEmpty()) {
      ++ranged;
      EXPECT_TRUE(IsWithinAllowedRange(item.allowed_range, item.default_value))
          << item.key.toStdString();
    }
    if (item.type != kEditDropDown) {
      EXPECT_TRUE(item.drop_values.isEmpty());
    }
  }
  EXPECT_EQ(ranged, 45);
}

TEST_F(ShippedCatalogueTest, ExactItems) {
  const struct {
    const char* key;
    const char* name;
    const char* range;
    const char* value;
    bool is_string;
  } cases[] = {
      {"ServerName", "Server Name", "", "\"Default Palworld Server\"", true},
      {"ServerPassword", "Server Password", "", "\"\"", true},
      {"RandomizerSeed", "Seed", "", "\"\"", true},
      {"RCONPort", "Port number for RCON", "", "25575", false},
      {"RESTAPIPort", "Port number for REST API", "", "8212", false},
      {"AutoSaveSpan", "Auto save interval (seconds)", "30.000000-7200.000000", "30.000000", false},
      {"DayTimeSpeedRate", "Day Time Speed Rate", "0.100000-5.000000", "1.000000", false},
      {"PalAutoHPRegeneRate", "Pal Auto HP Regeneration Rate", "0.000001-999.000000", "1.000000",
       false},
      {"SupplyDropSpan", "Meteorite / supply drop interval (minutes)", "1-999", "180", false},
      {"MaxBuildingLimitNum", "Per-player building count cap (0 = unlimited)", "0-10000", "0",
       false},
      {"DropItemAliveMaxHours", "Dropped item lifetime (hours)", "0.5-2", "1", false},
      {"RespawnPenaltyDurationThreshold", "Respawn Penalty Duration Threshold", "0.000000-1.000000",
       "0.000000", false},
      {"bShowPlayerList", "ESC show player list", "", "False", false},
      {"bEnableFriendlyFire", "Enable Friendly Fire", "", "False", false},
  };
  for (const auto& c : cases) {
    const EditItemModel& item = Item(c.key);
    EXPECT_EQ(item.name, QString::fromUtf8(c.name)) << c.key;
    EXPECT_EQ(item.allowed_range, c.range) << c.key;
    EXPECT_EQ(item.default_value, c.value) << c.key;
    EXPECT_EQ(item.is_string, c.is_string) << c.key;
  }
}

TEST_F(ShippedCatalogueTest, DropDownsAndDependencies) {
  const struct {
    const char* key;
    const char* name;
    const char* value;
    QList<QPair<QString, QString>> choices;
  } drops[] = {
      {"Difficulty",
       "Difficulty",
       "None",
       {{"Custom", "None"}, {"Casual", "Casual"}, {"Normal", "Normal"}, {"Hard", "Hard"}}},
      {"DeathPenalty",
       "Death Penalty",
       "All",
       {{"None", "None"},
        {"Item", "Item"},
        {"Item And Equipment", "ItemAndEquipment"},
        {"All", "All"}}},
      {"RandomizerType",
       "Random Pal Mode",
       "None",
       {{"No Limit", "None"}, {"Randomize by Region", "1"}, {"Completely Random", "2"}}},
  };
  for (const auto& d : drops) {
    const EditItemModel& item = Item(d.key);
    EXPECT_EQ(item.type, kEditDropDown);
    EXPECT_EQ(item.name, d.name);
    EXPECT_EQ(item.default_value, d.value);
    QList<QPair<QString, QString>> choices;
    for (const EditDropItem& choice : item.drop_values) choices.append({choice.name, choice.value});
    EXPECT_EQ(choices, d.choices) << d.key;
  }

  QList<QStringList> rows;
  for (const EditItemModel& item : items_) {
    if (item.depends_on_key.isEmpty()) {
      EXPECT_TRUE(item.enable_when_value.isEmpty()) << item.key.toStdString();
      continue;
    }
    rows.append(
        {item.key, QString::number(item.type), item.depends_on_key, item.enable_when_value});
  }
  const QList<QStringList> expected = {
      {"bCharacterRecreateInHardcore", "1", "bHardcore", "True"},
      {"RandomizerSeed", "0", "RandomizerType", "1,2"},
      {"bIsRandomizerPalLevelRandom", "1", "RandomizerType", "1,2"},
      {"bDisplayPvPItemNumOnWorldMap_Player", "1", "bIsPvP", "True"},
      {"bDisplayPvPItemNumOnWorldMap_BaseCamp", "1", "bIsPvP", "True"},
  };
  EXPECT_EQ(rows, expected);
}

TEST(CatalogueLoadingTest, TolerantLoading) {
  const struct {
    const char* label;
    const char* json;
    QStringList keys;
  } cases[] = {
      {"not JSON", "{\"configs\": [ {\"key\": \"A\"", {}},
      {"empty", "", {}},
      {"top level is a list", "[{\"key\": \"A\"}]", {}},
      {"configs is no list", "{\"configs\": 5}", {}},
      {"non-object items skipped", "{\"configs\": [1, \"x\", {\"key\": \"A\"}, null]}", {"A"}},
      {"wrong member type keeps the rest",
       "{\"configs\": [{\"key\": \"A\", \"type\": \"1\"}, {\"key\": \"B\", \"type\": 1}]}",
       {"A", "B"}},
  };
  for (const auto& c : cases) {
    QStringList keys;
    for (const EditItemModel& item : ParseCatalogue(c.json)) keys.append(item.key);
    EXPECT_EQ(keys, c.keys) << c.label;
  }
}

TEST(CatalogueLoadingTest, PlaceholdersAndAbsentMembers) {
  const QList<EditItemModel> items = ParseCatalogue(R"({"configs": [
    {"name": "Exp Rate", "key": "ExpRate", "allowed_range": "0.1-9999", "default_value": "1",
     "drop_values": ["value1", "value2", "value3"]},
    {"key": "Bare"},
    {"key": "Mode", "type": 2, "default_value": "B",
     "drop_values": ["junk", {"name": "Alpha", "value": "A"}, {"name": "Beta", "value": "B"}]}
  ]})");
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].type, kEditText);
  EXPECT_TRUE(items[0].drop_values.isEmpty());
  EXPECT_EQ(items[0].allowed_range, "0.1-9999");
  EXPECT_EQ(items[1].type, kEditText);
  EXPECT_FALSE(items[1].is_string);
  EXPECT_TRUE(items[1].name.isEmpty());
  EXPECT_TRUE(items[1].default_value.isEmpty());
  ASSERT_EQ(items[2].drop_values.size(), 2);
  EXPECT_EQ(items[2].drop_values[1].name, "Beta");
  // Copies are whole values, choices included.
  EditItemModel copy = items[2];
  copy.drop_values[0].value = "changed";
  EXPECT_EQ(items[2].drop_values[0].value, "A");
}

TEST(CatalogueLoadingTest, MissingCatalogueGivesNoItems) {
  QTemporaryDir empty_folder;
  ASSERT_TRUE(empty_folder.isValid());
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(empty_folder.path()));
  ClearSkinArchive();
  QList<EditItemModel> items = {EditItemModel()};
  LoadCatalogue(&items);  // no archive and no "pal.json" on disk
  QDir::setCurrent(previous);
  EXPECT_TRUE(items.isEmpty());
}

}  // namespace
}  // namespace quillet
