// The three shipped presets, byte for byte.
#include "settings/config_text.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// The 62 pairs of the Normal preset, in order.
const char* const kNormalPairs[] = {"Difficulty=None",
                                    "DayTimeSpeedRate=1.000000",
                                    "NightTimeSpeedRate=1.000000",
                                    "ExpRate=1.000000",
                                    "PalCaptureRate=1.000000",
                                    "PalSpawnNumRate=1.000000",
                                    "PalDamageRateAttack=1.000000",
                                    "PalDamageRateDefense=1.000000",
                                    "PlayerDamageRateAttack=1.000000",
                                    "PlayerDamageRateDefense=1.000000",
                                    "PlayerStomachDecreaceRate=1.000000",
                                    "PlayerStaminaDecreaceRate=1.000000",
                                    "PlayerAutoHPRegeneRate=1.000000",
                                    "PlayerAutoHpRegeneRateInSleep=1.000000",
                                    "PalStomachDecreaceRate=1.000000",
                                    "PalStaminaDecreaceRate=1.000000",
                                    "PalAutoHPRegeneRate=1.000000",
                                    "PalAutoHpRegeneRateInSleep=1.000000",
                                    "BuildObjectDamageRate=1.000000",
                                    "BuildObjectDeteriorationDamageRate=1.000000",
                                    "CollectionDropRate=1.000000",
                                    "CollectionObjectHpRate=1.000000",
                                    "CollectionObjectRespawnSpeedRate=1.000000",
                                    "EnemyDropItemRate=1.000000",
                                    "DeathPenalty=All",
                                    "bEnablePlayerToPlayerDamage=False",
                                    "bEnableFriendlyFire=False",
                                    "bEnableInvaderEnemy=True",
                                    "bActiveUNKO=False",
                                    "bEnableAimAssistPad=True",
                                    "bEnableAimAssistKeyboard=False",
                                    "DropItemMaxNum=3000",
                                    "DropItemMaxNum_UNKO=100",
                                    "BaseCampMaxNum=128",
                                    "BaseCampWorkerMaxNum=15",
                                    "DropItemAliveMaxHours=1.000000",
                                    "bAutoResetGuildNoOnlinePlayers=False",
                                    "AutoResetGuildTimeNoOnlinePlayers=72.000000",
                                    "GuildPlayerMaxNum=20",
                                    "PalEggDefaultHatchingTime=72.000000",
                                    "WorkSpeedRate=1.000000",
                                    "bIsMultiplay=False",
                                    "bIsPvP=False",
                                    "bCanPickupOtherGuildDeathPenaltyDrop=False",
                                    "bEnableNonLoginPenalty=True",
                                    "bEnableFastTravel=True",
                                    "bIsStartLocationSelectByMap=True",
                                    "bExistPlayerAfterLogout=False",
                                    "bEnableDefenseOtherGuildPlayer=False",
                                    "CoopPlayerMaxNum=4",
                                    "ServerPlayerMaxNum=32",
                                    "ServerName=\"Default Palworld Server\"",
                                    "ServerDescription=\"\"",
                                    "AdminPassword=\"\"",
                                    "ServerPassword=\"\"",
                                    "PublicPort=8211",
                                    "PublicIP=\"\"",
                                    "RCONEnabled=False",
                                    "RCONPort=25575",
                                    "Region=\"\"",
                                    "bUseAuth=True",
                                    "BanListURL=\"https://api.palworldgame.com/api/banlist.txt\""};

// Builds the expected preset from the Normal pairs, replacing the value of each key named in
// changes while keeping that pair's place; for Hard, "ExpRate=1.000000" becomes "ExpRate=0.800000"
// and the other 61 pairs stay as listed. A key in changes that no pair holds adds nothing.
QByteArray ExpectedPreset(const QMap<QString, QString>& changes) {
  QStringList pairs;
  for (const char* pair : kNormalPairs) {
    const QString text = QString::fromUtf8(pair);
    // The key is the text before the first "=", so an "=" inside a value would not change the key.
    const QString key = text.section('=', 0, 0);
    pairs.append(changes.contains(key) ? key + '=' + changes[key] : text);
  }
  // The text is the section line, the one-line list and an empty line, each ended by CRLF.
  return "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" + pairs.join(',').toUtf8() +
         ")\r\n\r\n";
}

// Each test runs with the embedded skin archive set, and the ASSERT in SetUp stops the test if it
// can't be set; TearDown clears the archive so later tests start without it.
class PresetsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive())); }
  void TearDown() override { ClearSkinArchive(); }
};

// Each mode is checked for the file name it maps to and for its text against the Normal table with
// that preset's own changes applied.
TEST_F(PresetsTest, ByteExact) {
  const struct {
    SettingsMode mode;
    const char* file;
    // Only the values that differ from Normal; an empty map stands for the Normal preset itself.
    QMap<QString, QString> changes;
  } cases[] = {
      {SettingsMode::kNormal, "PalWorldSettings1.ini", {}},
      {SettingsMode::kCasual,
       "PalWorldSettings2.ini",
       {{"ExpRate", "20.000000"},
        {"PalCaptureRate", "2.000000"},
        {"PlayerStaminaDecreaceRate", "0.100000"},
        {"CollectionDropRate", "3.000000"},
        {"EnemyDropItemRate", "3.000000"},
        {"DeathPenalty", "None"}}},
      {SettingsMode::kHard,
       "PalWorldSettings3.ini",
       {{"ExpRate", "0.800000"}, {"PalCaptureRate", "0.800000"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PresetFileName(c.mode), c.file);
    const QByteArray text = ReadPresetText(c.mode);
    const QByteArray expected = ExpectedPreset(c.changes);
    EXPECT_EQ(text, expected) << c.file;
    // Sizes are compared on their own so a failure also shows whether bytes were added or lost.
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text.endsWith(")\r\n\r\n")) << c.file;
    // Three CRLFs: after the section line, after the list and for the empty line; the equal count
    // of line feeds on the next line shows there is no bare line feed.
    EXPECT_EQ(text.count("\r\n"), 3) << c.file;
    EXPECT_EQ(text.count('\n'), 3) << c.file;
    // No value in the pairs holds "=", so each of the 62 pairs adds exactly one and
    // "OptionSettings=" the 63rd; a lost or merged pair changes the count.
    EXPECT_EQ(text.count('='), 62 + 1) << c.file;  // 62 pairs and "OptionSettings="
  }
  // The table itself must hold 62 pairs, which the count of "=" above relies on.
  EXPECT_EQ(sizeof(kNormalPairs) / sizeof(kNormalPairs[0]), 62u);
  // Custom has no shipped preset, so its text is empty.
  EXPECT_TRUE(ReadPresetText(SettingsMode::kCustom).isEmpty());
}

}  // namespace
}  // namespace quillet
