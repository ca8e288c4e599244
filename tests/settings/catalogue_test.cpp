// The shipped settings catalogue and the tolerant loading of catalogue texts.
#include "settings/catalogue.h"
#include "settings/form_rules.h"
#include "settings/range_check.h"
#include "settings/setting_help.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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

// The game's 1.0 default file: every key of its OptionSettings line with its value as written, in
// file order. Its pairs are split by hand: its only commas inside a value are CrossplayPlatforms'.
struct ReferenceSettings {
  QMap<QString, QString> values;
  QStringList keys;
};

ReferenceSettings ReadReferenceSettings() {
  ReferenceSettings reference;
  QFile file(QStringLiteral(QUILLET_SETTINGS_TEST_DATA "/DefaultPalWorldSettings-1.0.ini"));
  if (!file.open(QIODevice::ReadOnly)) return reference;
  const QString text = QString::fromUtf8(file.readAll());
  // The searched text "\nOptionSettings=(" is 17 characters long, so start lands just after the
  // opening parenthesis.
  const qsizetype start = text.indexOf("\nOptionSettings=(") + 17;
  // Takes the rest of that line less its last character, which on a line ending in ")" drops the
  // closing parenthesis and leaves only the comma-separated pairs.
  const QString inner = text.mid(start, text.indexOf('\n', start) - start - 1);
  // A value is a parenthesised group without ")", a double-quoted string, or anything up to the
  // next comma. So CrossplayPlatforms=(Steam,Xbox,PS5,Mac) or ServerName="a, b" is read whole
  // rather than cut at its commas.
  const QRegularExpression pair(QStringLiteral(R"re(([A-Za-z_0-9]+)=(\([^)]*\)|"[^"]*"|[^,]*))re"));
  // If the file cannot be opened, the empty result returned above makes every test that asserts
  // 119 keys fail at once rather than compare against nothing.
  for (QRegularExpressionMatchIterator it = pair.globalMatch(inner); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    reference.values.insert(match.captured(1), match.captured(2));
    // The list keeps file order and any repeated key; the map keeps one value per key.
    reference.keys.append(match.captured(1));
  }
  return reference;
}

// Every test here sees the catalogue that LoadCatalogue reads from the embedded skin archive.
class ShippedCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The archive is installed before loading, since LoadCatalogue reads from it.
    ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive()));
    LoadCatalogue(&items_);
  }
  // Clearing the archive keeps later tests, which install their own archive or none, from seeing
  // this one.
  void TearDown() override { ClearSkinArchive(); }
  // Reports a missing key through the EXPECT and hands back a static default-constructed item, so
  // the calling test can go on checking the remaining fields instead of dereferencing null.
  const EditItemModel& Item(const char* key) {
    const EditItemModel* item = FindCatalogueItem(items_, key);
    EXPECT_NE(item, nullptr) << key;
    static const EditItemModel missing;
    return item ? *item : missing;
  }
  QList<EditItemModel> items_;
};

// The 88 items of the first catalogue keep their order, kinds, defaults and rules; the settings of
// the game's 1.0 file follow them.
constexpr qsizetype kOriginalItems = 88;

TEST_F(ShippedCatalogueTest, KeysKindsAndCounts) {
  // 119 is the 88 first items plus the 31 keys of the 1.0 file that the first catalogue lacked, as
  // the later test checks.
  ASSERT_EQ(items_.size(), 119);
  int counts[3] = {0, 0, 0};
  // Only the first 88 items are checked against kKeys, by position, so a reordering of those items
  // fails here.
  for (qsizetype i = 0; i < kOriginalItems; ++i) {
    EXPECT_EQ(items_[i].key, kKeys[i]) << i;
    EXPECT_FALSE(items_[i].name.isEmpty()) << kKeys[i];
    // The two bounds keep the type usable as an index into counts before it is incremented.
    ASSERT_GE(items_[i].type, 0);
    ASSERT_LE(items_[i].type, 2);
    ++counts[items_[i].type];
  }
  // 52 + 33 + 3 = 88, so every first item falls into one of the three kinds.
  EXPECT_EQ(counts[kEditText], 52);
  EXPECT_EQ(counts[kEditSwitch], 33);
  EXPECT_EQ(counts[kEditDropDown], 3);
}

TEST_F(ShippedCatalogueTest, DefaultsFitTheirKind) {
  int ranged = 0;
  // The first items are never only_when_set and never grouped; those marks belong to the 1.0
  // additions.
  for (const EditItemModel& item : items_.mid(0, kOriginalItems)) {
    EXPECT_FALSE(item.only_when_set) << item.key.toStdString();
    EXPECT_TRUE(item.group.isEmpty()) << item.key.toStdString();
    if (item.type == kEditSwitch) {
      // Switch defaults must be spelled exactly "True" or "False"; other casings such as "true"
      // fail.
      EXPECT_TRUE(item.value == "True" || item.value == "False") << item.key.toStdString();
    } else if (item.type == kEditText && !item.allowed_range.isEmpty()) {
      ++ranged;
    }
    if (item.type != kEditDropDown) {
      EXPECT_TRUE(item.drop_values.isEmpty());
    }
  }
  // Counts only text items that carry a range; switches and drop-downs are not counted even when
  // they have one.
  EXPECT_EQ(ranged, 45);
}

// Every default is the game's current one, read here from its 1.0 default file: the same text, or
// for numbers the same value ("1" and "1.000000"). A first Custom save then sends nothing harsher
// than a new server has.
TEST_F(ShippedCatalogueTest, EveryDefaultIsTheGames10Default) {
  const ReferenceSettings reference = ReadReferenceSettings();
  // All 119 keys must be read, which also catches an unreadable file or a line the pair pattern
  // split wrongly.
  ASSERT_EQ(reference.keys.size(), 119);
  for (const EditItemModel& item : items_) {
    ASSERT_TRUE(reference.values.contains(item.key)) << item.key.toStdString();
    const QString game = reference.values.value(item.key);
    double ours = 0;
    double theirs = 0;
    // Numbers are compared by value only for non-string text items where both sides parse
    // strictly. "1" and "1.000000" both give 1.0 and pass. Switches, drop-downs and quoted strings
    // take the exact-text branch, so "False" or "\"\"" must match character for character.
    if (item.type == kEditText && !item.is_string && ParseStrictNumber(item.value, &ours) &&
        ParseStrictNumber(game, &theirs)) {
      EXPECT_EQ(ours, theirs) << item.key.toStdString();
    } else {
      EXPECT_EQ(item.value, game) << item.key.toStdString();
    }
  }
  // The ten that once kept the early game's values.
  EXPECT_EQ(Item("PalEggDefaultHatchingTime").value, "1.000000");
  // Checks that the catalogue's value is the drop-down value "Item", not a display name.
  EXPECT_EQ(Item("DeathPenalty").value, "Item");
}

// The rules every catalogue item keeps: a range parses (lower <= upper) and holds the default; a
// dependency names an item of the catalogue that is a switch or a drop-down; a drop-down's default
// is one of its choices; every key has a help text.
TEST_F(ShippedCatalogueTest, EveryItemKeepsTheCatalogueRules) {
  // Help text is loaded for English only; an empty table would fail every per-key check below, so
  // it is refused up front.
  const QHash<QString, QString> help = LoadSettingHelp(QStringLiteral("en"));
  ASSERT_FALSE(help.isEmpty());
  // Uniqueness is checked in its own pass over all items before any per-item rule is tested.
  QSet<QString> keys;
  for (const EditItemModel& item : items_) {
    EXPECT_FALSE(keys.contains(item.key)) << "twice: " << item.key.toStdString();
    keys.insert(item.key);
  }
  for (const EditItemModel& item : items_) {
    const std::string key = item.key.toStdString();
    if (!item.allowed_range.isEmpty()) {
      // The range form is "lower-upper", each side an optional minus and digits with dots. For
      // "0.5-2" the captures are "0.5" and "2"; the middle "-" is the separator.
      const QRegularExpression form(QStringLiteral(R"(^(-?[0-9.]+)-(-?[0-9.]+)$)"));
      const QRegularExpressionMatch match = form.match(item.allowed_range);
      ASSERT_TRUE(match.hasMatch()) << key << " " << item.allowed_range.toStdString();
      double lower = 0;
      double upper = 0;
      ASSERT_TRUE(ParseStrictNumber(match.captured(1), &lower)) << key;
      ASSERT_TRUE(ParseStrictNumber(match.captured(2), &upper)) << key;
      EXPECT_LE(lower, upper) << key;
      // Bounds are inclusive: AutoSaveSpan's default 30.000000 sits on the lower end of
      // 30.000000-7200.000000 and must pass here.
      EXPECT_TRUE(IsWithinAllowedRange(item.allowed_range, item.value)) << key;
    }
    if (!item.depends_on_key.isEmpty()) {
      // The controlling key must itself be a catalogue item; a typo in depends_on_key fails here.
      const EditItemModel* controller = FindCatalogueItem(items_, item.depends_on_key);
      ASSERT_NE(controller, nullptr) << key << " depends on a missing key";
      EXPECT_TRUE(controller->type == kEditSwitch || controller->type == kEditDropDown) << key;
      // A dependent item needs the controller values that enable it, for example "1,2" for
      // RandomizerType.
      EXPECT_FALSE(item.enable_when_value.isEmpty()) << key;
    }
    if (item.type == kEditDropDown) {
      QStringList values;
      for (const EditDropItem& choice : item.drop_values) values << choice.value;
      // The default is matched against choice values, not names: Difficulty's default "None" is
      // the value of the choice named "Custom".
      EXPECT_TRUE(values.contains(item.value)) << key;
    }
    EXPECT_FALSE(help.value(item.key).trimmed().isEmpty()) << "no help text for " << key;
  }
}

// String defaults are stored with their quotes, so an empty ServerPassword is the two characters
// "", not an empty value. Ranges keep the catalogue's own spelling, whether "1-999" or
// "30.000000-7200.000000".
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
    EXPECT_EQ(item.value, c.value) << c.key;
    EXPECT_EQ(item.is_string, c.is_string) << c.key;
  }
}

TEST_F(ShippedCatalogueTest, DropDownsAndDependencies) {
  const struct {
    const char* key;
    const char* name;
    const char* value;
    // Each choice is a (display name, stored value) pair in menu order.
    QList<QPair<QString, QString>> choices;
  } drops[] = {
      {"Difficulty",
       "Difficulty",
       "None",
       {{"Custom", "None"}, {"Casual", "Casual"}, {"Normal", "Normal"}, {"Hard", "Hard"}}},
      {"DeathPenalty",
       "Death Penalty",
       "Item",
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
    EXPECT_EQ(item.value, d.value);
    QList<QPair<QString, QString>> choices;
    for (const EditDropItem& choice : item.drop_values) choices.append({choice.name, choice.value});
    EXPECT_EQ(choices, d.choices) << d.key;
  }

  // Collects the dependency of each first item in catalogue order, with the type as a number
  // string, so a single comparison checks order, kind and condition.
  QList<QStringList> rows;
  for (const EditItemModel& item : items_.mid(0, kOriginalItems)) {
    if (item.depends_on_key.isEmpty()) {
      // An item without a controller must not carry an enable condition either.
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

// The settings added for the game's 1.0: exactly the keys of its default file that the first
// catalogue lacks, each with the file's own value as default (read here from the file itself, not
// from the catalogue), a group heading, "only_when_set", and a default its row accepts.
TEST_F(ShippedCatalogueTest, TheGames10SettingsFollowWithTheFilesDefaults) {
  // Defaults are read from the file itself, so a catalogue default copied wrongly cannot also make
  // the expectation wrong.
  const ReferenceSettings reference = ReadReferenceSettings();
  const QMap<QString, QString>& game = reference.values;
  const QStringList& game_keys = reference.keys;
  ASSERT_EQ(game_keys.size(), 119);

  QSet<QString> original;
  for (const char* key : kKeys) original.insert(key);
  // Keys of the 1.0 file not among kKeys, in file order; there must be 31 of them.
  QStringList missing_before;
  for (const QString& key : game_keys)
    if (!original.contains(key)) missing_before.append(key);
  ASSERT_EQ(missing_before.size(), 31);

  QStringList added;
  // Added items may also be check-sets, so four kinds are counted here against three for the first
  // items.
  int counts[4] = {0, 0, 0, 0};
  QList<QStringList> dependencies;
  // Every item after the first 88 must carry the file's exact text as default, only_when_set, a
  // "res_group_" group, a name, and a default its own row accepts.
  for (const EditItemModel& item : items_.mid(kOriginalItems)) {
    added.append(item.key);
    EXPECT_EQ(item.value, game.value(item.key)) << item.key.toStdString();
    EXPECT_TRUE(item.only_when_set) << item.key.toStdString();
    EXPECT_TRUE(item.group.startsWith("res_group_")) << item.key.toStdString();
    EXPECT_FALSE(item.name.isEmpty());
    EXPECT_TRUE(IsStoredValueAccepted(item, item.value)) << item.key.toStdString();
    ASSERT_GE(item.type, 0);
    ASSERT_LE(item.type, 3);
    ++counts[item.type];
    if (!item.depends_on_key.isEmpty())
      dependencies.append({item.key, item.depends_on_key, item.enable_when_value});
  }
  // Sorting both lists makes the comparison ignore catalogue order while still catching a missing,
  // extra or repeated key.
  std::sort(added.begin(), added.end());
  std::sort(missing_before.begin(), missing_before.end());
  EXPECT_EQ(added, missing_before);
  // 20 + 9 + 1 + 1 = 31, the number of added keys.
  EXPECT_EQ(counts[kEditText], 20);
  EXPECT_EQ(counts[kEditSwitch], 9);
  EXPECT_EQ(counts[kEditDropDown], 1);
  EXPECT_EQ(counts[kEditCheckSet], 1);
  // Rows of one group stay together, so that each heading is shown once.
  QStringList groups;
  for (const EditItemModel& item : items_.mid(kOriginalItems))
    if (groups.isEmpty() || groups.last() != item.group) groups.append(item.group);
  EXPECT_EQ(groups.size(), QSet<QString>(groups.cbegin(), groups.cend()).size());

  EXPECT_EQ(Item("ServerReplicatePawnCullDistance").allowed_range, "5000.000000-15000.000000");
  const EditItemModel& crossplay = Item("CrossplayPlatforms");
  EXPECT_EQ(crossplay.type, kEditCheckSet);
  QStringList platforms;
  for (const EditDropItem& choice : crossplay.drop_values) platforms.append(choice.value);
  // The check-set's choices are compared by value and in order.
  EXPECT_EQ(platforms, QStringList({"Steam", "Xbox", "PS5", "Mac"}));
  EXPECT_TRUE(Item("DenyTechnologyList").is_list);
  EXPECT_EQ(Item("LogFormatType").type, kEditDropDown);
  // Dependencies of the added items, in catalogue order, as (item, controller, enabling value).
  const QList<QStringList> expected = {
      {"VoiceChatMaxVolumeDistance", "bEnableVoiceChat", "True"},
      {"VoiceChatZeroVolumeDistance", "bEnableVoiceChat", "True"},
      {"AdditionalDropItemWhenPlayerKillingInPvPMode",
       "bAdditionalDropItemWhenPlayerKillingInPvPMode", "True"},
      {"AdditionalDropItemNumWhenPlayerKillingInPvPMode",
       "bAdditionalDropItemWhenPlayerKillingInPvPMode", "True"},
  };
  EXPECT_EQ(dependencies, expected);
}

// Unreadable or wrongly shaped input gives no items rather than an error. Entries that are not
// objects are skipped, and a member of the wrong type, such as "type" given as the string "1",
// does not drop the item or those after it.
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
  // The first entry is a text item whose drop_values are plain strings: they are not taken as
  // choices. In the last entry the string "junk" is skipped and the two object choices remain.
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
  // With every member absent, the item is a non-string text item with an empty name and value.
  EXPECT_EQ(items[1].type, kEditText);
  EXPECT_FALSE(items[1].is_string);
  EXPECT_TRUE(items[1].name.isEmpty());
  EXPECT_TRUE(items[1].value.isEmpty());
  ASSERT_EQ(items[2].drop_values.size(), 2);
  EXPECT_EQ(items[2].drop_values[1].name, "Beta");
  // Copies are whole values, choices included.
  EditItemModel copy = items[2];
  copy.drop_values[0].value = "changed";
  EXPECT_EQ(items[2].drop_values[0].value, "A");
}

TEST(CatalogueLoadingTest, MissingCatalogueGivesNoItems) {
  // An empty current folder with the archive cleared leaves LoadCatalogue no source at all.
  QTemporaryDir empty_folder;
  ASSERT_TRUE(empty_folder.isValid());
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(empty_folder.path()));
  ClearSkinArchive();
  // The list starts with one item, so an empty result shows that LoadCatalogue replaced the
  // contents rather than leaving them.
  QList<EditItemModel> items = {EditItemModel()};
  LoadCatalogue(&items);  // no archive and no "pal.json" on disk
  // The working folder is restored before the check, so a failed expectation does not leave later
  // tests in the temporary folder.
  QDir::setCurrent(previous);
  EXPECT_TRUE(items.isEmpty());
}

}  // namespace
}  // namespace quillet
