// Custom save rows and overrides, what may be sent, the import of an existing settings file and
// the fill order at start.
#include "settings/config_text.h"
#include "settings/catalogue.h"
#include "settings/ini_file.h"
#include "settings/local_settings.h"
#include "settings/settings_import.h"
#include "settings/shipped_catalogue_fixture.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"
#include "skin/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// The INI section that holds the OptionSettings line in every settings file these tests write or
// read.
const char kSection[] = "/Script/Pal.PalGameWorldSettings";

// Every kind gets the same four choices, values None, 1, 2 and a repeated 1, named "label
// <value>", so drop-down lookups meet a duplicate value.
EditItemModel Item(int type, const char* value, bool is_string = false) {
  EditItemModel item;
  item.key = "K";
  item.type = type;
  item.value = value;
  item.is_string = is_string;
  for (const char* choice : {"None", "1", "2", "1"}) {
    EditDropItem drop;
    drop.name = QStringLiteral("label %1").arg(choice);
    drop.value = choice;
    item.drop_values.append(drop);
  }
  return item;
}

// Expected value sent for a row the user left alone. Text passes as is. String values lose inner
// quotes and are wrapped again, so "a"b" becomes "ab" and an empty value becomes "". Switches
// ignore case, so "TRUE" gives True, while anything else, such as "yes", gives False. A drop-down
// value must match a choice exactly, so "none" gives no value, as does the unknown kind 7.
TEST(UntouchedRowTest, Cases) {
  const struct {
    EditItemModel item;
    std::optional<QString> value;
  } cases[] = {
      {Item(kEditText, "2.5"), "2.5"},
      {Item(kEditText, "\"Default Palworld Server\"", true), "\"Default Palworld Server\""},
      {Item(kEditText, "\"a\"b\"", true), "\"ab\""},
      {Item(kEditText, "", true), "\"\""},
      {Item(kEditSwitch, "true"), "True"},
      {Item(kEditSwitch, "TRUE"), "True"},
      {Item(kEditSwitch, "False"), "False"},
      {Item(kEditSwitch, "yes"), "False"},
      {Item(kEditDropDown, "1"), "1"},
      {Item(kEditDropDown, "none"), std::nullopt},
      {Item(7, "x"), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UntouchedRowValue(c.item), c.value) << c.item.value.toStdString();
}

class ConfigTextTest : public test::ShippedCatalogueFixture {
 protected:
  // Gives "<missing>" when the file cannot be opened, so a before/after comparison also notices a
  // file that appears or vanishes.
  QByteArray ReadLocal() {
    QFile file(local_file_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

// The key ends at the first "=": "Tom, Ann = friends" stays one value and is quoted as a string.
// Errors show ranges with six decimals. A non-number for a ranged item is reported as out of
// range, for an item without range as not a number. "1,bIsPvP=True" is refused, so a comma cannot
// add a second setting. Keys are case-sensitive, and drop-downs take the value, not the name.
TEST_F(ConfigTextTest, Overrides) {
  const struct {
    const char* assignment;
    bool ok;
    const char* value_or_error;
  } cases[] = {
      {"ServerName=Tom, Ann = friends", true, "\"Tom, Ann = friends\""},
      {"ExpRate=2.5", true, "2.5"},
      {"ExpRate=0.05", false,
       "The value \"0.05\" of ExpRate is outside its range "
       "0.100000-9999.000000"},
      {"ExpRate=fast", false,
       "The value \"fast\" of ExpRate is outside its range "
       "0.100000-9999.000000"},
      {"RCONPort=not a number", false, "The value \"not a number\" of RCONPort is not a number"},
      {"RCONPort=1,bIsPvP=True", false, "The value \"1,bIsPvP=True\" of RCONPort is not a number"},
      {"RCONPort=25575", true, "25575"},
      {"ServerName=a\",AdminPassword=\"x", false,
       "The value of ServerName must not hold a double quote or a line break, nor end in a "
       "backslash"},
      {"ServerName=Tom's (home)", true, "\"Tom's (home)\""},
      {"AdminPassword=", true, "\"\""},
      {"bIsPvP=true", true, "True"},
      {"bIsPvP=on", false, "bIsPvP is a switch: give True or False"},
      {"DeathPenalty=ItemAndEquipment", true, "ItemAndEquipment"},
      {"DeathPenalty=Item And Equipment", false,
       "The value \"Item And Equipment\" of DeathPenalty is not one of: None, Item, "
       "ItemAndEquipment, All"},
      // A setting older catalogues lacked is known now; a key of older game versions is not.
      {"PublicPort=8211", true, "8211"},
      {"AllowConnectPlatform=Steam", false, "Unknown setting \"AllowConnectPlatform\""},
      {"expRate=2", false, "Unknown setting \"expRate\""},
      {"ExpRate", false, "\"ExpRate\" is not KEY=VALUE"},
      {"=2", false, "\"=2\" is not KEY=VALUE"},
      {"ServerName=a\nb", false,
       "The value of ServerName must not hold a double quote or a line break, nor end in a "
       "backslash"},
      {"ServerDescription=a\r", false,
       "The value of ServerDescription must not hold a double quote or a line break, nor end in a "
       "backslash"},
  };
  for (const auto& c : cases) {
    WorldOption option;
    QString error;
    EXPECT_EQ(ResolveOverride(catalogue_, QString::fromUtf8(c.assignment), &option, &error), c.ok)
        << c.assignment;
    // On success the resolved value is compared; on refusal the error text is.
    EXPECT_EQ(c.ok ? option.value : error, QString::fromUtf8(c.value_or_error)) << c.assignment;
  }
}

TEST_F(ConfigTextTest, RefusedOverrideWritesNothing) {
  // One bad override refuses the whole save: no text, and the local file is not created.
  CustomSaveResult result = PrepareCustomSave(catalogue_, local_file_, {"ExpRate=3", "Bogus=1"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Unknown setting \"Bogus\"");
  EXPECT_TRUE(result.settings_text.isEmpty());
  EXPECT_FALSE(QFile::exists(local_file_));
  // A quote that would end the server name and inject a password.
  result = PrepareCustomSave(catalogue_, local_file_, {"ServerName=a\",AdminPassword=\"x"});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.settings_text.isEmpty());
  EXPECT_FALSE(QFile::exists(local_file_));

  // A local file now exists, so a refusal must leave its bytes exactly as they were.
  ASSERT_TRUE(WriteProfileString(local_file_, kSection, "OptionSettings", "(ExpRate=2)"));
  const QByteArray before = ReadLocal();
  result = PrepareCustomSave(catalogue_, local_file_, {"CoopPlayerMaxNum=9"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(ReadLocal(), before);

  result =
      PrepareCustomSave(catalogue_, local_file_, {"CoopPlayerMaxNum=8", "ServerName=My, Place"});
  ASSERT_TRUE(result.ok);
  // The stored ExpRate=2 stays first, followed by the overridden ServerName, quoted with its
  // comma.
  EXPECT_TRUE(result.settings_text.contains("OptionSettings=(ExpRate=2,ServerName=\"My, Place\","));
  EXPECT_TRUE(result.settings_text.contains(",CoopPlayerMaxNum=8,"));
  // The list the session writes to the local file as it sends the text (the file itself is
  // checked through quillet-cli's config push).
  EXPECT_EQ(result.list.FindValue("ServerName"), "\"My, Place\"");
  // 88 options, the same as the number of catalogue items not marked only_when_set.
  EXPECT_EQ(result.list.options().size(), 88);
  // Even a successful preparation writes nothing to the local file.
  EXPECT_EQ(ReadLocal(), before);
}

// A value of the local settings file that the window's row would show red is refused as the
// window refuses it, unless an override replaces it: nothing is written, nothing to send.
TEST_F(ConfigTextTest, StoredValuesTheRowsRefuseAreRefusedUnlessOverridden) {
  // Each stored value breaks one rule a row enforces. With no override the save is refused with
  // the row's message plus a hint. An override of another key still fails; an override of that key
  // succeeds and gives a sendable text.
  const struct {
    const char* stored;    // the local file's option list
    const char* override;  // an override that fixes it
    const char* error;
  } cases[] = {
      {"(ServerName=\"abc\\\",ExpRate=2)", "ServerName=abc",
       "The value of ServerName must not hold a double quote or a line break, nor end in a "
       "backslash (the current value is refused as the window refuses it; fix it with --set "
       "ServerName=VALUE)"},
      {"(bIsPvP=yes)", "bIsPvP=false",
       "The value \"yes\" of the switch bIsPvP is neither True nor False (the current value is "
       "refused as the window refuses it; fix it with --set bIsPvP=VALUE)"},
      {"(ExpRate=0.01)", "ExpRate=0.1",
       "The value \"0.01\" of ExpRate is outside its range 0.100000-9999.000000 (the current "
       "value is refused as the window refuses it; fix it with --set ExpRate=VALUE)"},
      {"(DeathPenalty=Everything)", "DeathPenalty=All",
       "The value \"Everything\" of DeathPenalty is not one of: None, Item, ItemAndEquipment, "
       "All (the current value is refused as the window refuses it; fix it with --set "
       "DeathPenalty=VALUE)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteProfileString(local_file_, kSection, "OptionSettings", c.stored));
    const QByteArray before = ReadLocal();
    CustomSaveResult result = PrepareCustomSave(catalogue_, local_file_, {});
    EXPECT_FALSE(result.ok) << c.stored;
    EXPECT_EQ(result.error, QString::fromUtf8(c.error)) << c.stored;
    EXPECT_TRUE(result.settings_text.isEmpty()) << c.stored;
    EXPECT_EQ(ReadLocal(), before) << c.stored;
    // Another override does not help; one of the refused key does.
    result = PrepareCustomSave(catalogue_, local_file_, {"CoopPlayerMaxNum=4"});
    EXPECT_FALSE(result.ok) << c.stored;
    EXPECT_EQ(ReadLocal(), before) << c.stored;
    result = PrepareCustomSave(catalogue_, local_file_, {QString::fromUtf8(c.override)});
    EXPECT_TRUE(result.ok) << c.stored << ": " << result.error.toStdString();
    QString why;
    EXPECT_TRUE(CheckSendableSettingsText(result.settings_text, &why));
  }
}

TEST_F(ConfigTextTest, ShowDoesNotWrite) {
  // With no local file and no overrides, the rows' own values make the text and nothing is
  // written.
  const CustomSaveResult result = PrepareCustomSave(catalogue_, local_file_, {});
  ASSERT_TRUE(result.ok);
  EXPECT_FALSE(QFile::exists(local_file_));
  // The text ends with the last of the 88 first items, so none of the later only_when_set items
  // follows it.
  EXPECT_TRUE(result.settings_text.endsWith(",bAllowClientMod=True)"));
}

TEST_F(ConfigTextTest, OnlyATextWithSettingsMayBeSent) {
  // A Custom text built from the shipped catalogue is the last case that must be sendable.
  const CustomSaveResult custom = PrepareCustomSave(catalogue_, local_file_, {});
  const struct {
    QString text;
    bool sendable;
    const char* error;
  } cases[] = {
      {QString(), false, "The settings text is empty"},
      {" \r\n\r\n", false, "The settings text is empty"},
      {"[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=()", false,
       "The settings text holds no settings"},
      {"[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(nothing)\r\n\r\n", false,
       "The settings text holds no settings"},
      {"[/Script/Pal.PalGameWorldSettings]\r\n", false, "The settings text holds no settings"},
      {"[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2)", true, ""},
      {QString::fromUtf8(ReadPresetText(SettingsMode::kHard)), true, ""},
      {custom.settings_text, true, ""},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(CheckSendableSettingsText(c.text, &error), c.sendable) << c.text.toStdString();
    if (!c.sendable) {
      EXPECT_EQ(error, c.error) << c.text.toStdString();
    }
  }
}

TEST_F(ConfigTextTest, AnUnreadablePresetGivesNothingToSend) {
  // A skin without the presets, and no disk files of their names in the current folder.
  const QString previous = QDir::currentPath();
  // The fixture's folder holds no preset files, and the archive installed next holds only an empty
  // catalogue, so no preset can be found anywhere.
  ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  ClearSkinArchive();
  ASSERT_TRUE(SetSkinArchive(testing::MakeZip({{"pal.json", "{\"configs\":[]}", false}})));
  for (SettingsMode mode : {SettingsMode::kNormal, SettingsMode::kCasual, SettingsMode::kHard}) {
    const QByteArray preset = ReadPresetText(mode);
    EXPECT_TRUE(preset.isEmpty());
    QString error;
    EXPECT_FALSE(CheckSendableSettingsText(QString::fromUtf8(preset), &error));
  }
  // An empty catalogue and no local file: the Custom text holds no settings either.
  QList<EditItemModel> empty;
  LoadCatalogue(&empty);
  ASSERT_TRUE(empty.isEmpty());
  // With no items and no local file, the Custom text has no pairs and is refused like an empty
  // preset.
  const CustomSaveResult custom = PrepareCustomSave(empty, local_file_, {});
  QString error;
  EXPECT_FALSE(CheckSendableSettingsText(custom.settings_text, &error));
  // Restored last, after the catalogue and presets were read from this folder.
  QDir::setCurrent(previous);
}

TEST_F(ConfigTextTest, ImportTakesTheOptionSettingsOfAGameFile) {
  const QString game_file = folder_.filePath("PalWorldSettings.ini");
  {
    QFile file(game_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A comment line, CRLF line ends, a quoted value with a comma, and a key that is not in the
    // first catalogue.
    file.write(
        "; This configuration file is a sample\r\n[/Script/Pal.PalGameWorldSettings]\r\n"
        "OptionSettings=(Difficulty=None,ExpRate=3.000000,ServerName=\"Tom's, place\","
        "PublicPort=8211)\r\n");
  }
  // The unrelated "Mine" section must survive the import; the old OptionSettings "(Old=1)" is
  // replaced.
  ASSERT_TRUE(WriteProfileString(local_file_, "Mine", "Keep", "me"));
  ASSERT_TRUE(WriteProfileString(local_file_, kSection, "OptionSettings", "(Old=1)"));
  const SettingsImport imported = ImportSettingsFile(catalogue_, game_file, local_file_);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();
  EXPECT_EQ(imported.read.list.options().size(), 4);
  // The imported pairs are written verbatim and in file order, not rebuilt from the catalogue.
  EXPECT_EQ(ReadLocal(),
            "[Mine]\r\nKeep=me\r\n[/Script/Pal.PalGameWorldSettings]\r\n"
            "OptionSettings=(Difficulty=None,ExpRate=3.000000,"
            "ServerName=\"Tom's, place\",PublicPort=8211)\r\n");

  const QByteArray before = ReadLocal();
  const struct {
    const char* content;
    const char* error_start;
  } bad[] = {
      {"[Other]\r\nOptionSettings=(A=1)\r\n", "has no OptionSettings"},
      {"[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(nothing)\r\n", "The OptionSettings"},
      {"garbage without sections", "has no OptionSettings"},
  };
  for (const auto& c : bad) {
    QFile file(game_file);
    // Truncate keeps a shorter content from leaving the end of the previous one behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.content);
    file.close();
    const SettingsImport refused = ImportSettingsFile(catalogue_, game_file, local_file_);
    EXPECT_FALSE(refused.ok) << c.content;
    EXPECT_TRUE(refused.error.contains(c.error_start)) << refused.error.toStdString();
    EXPECT_EQ(ReadLocal(), before);
  }
  // A file that does not exist is refused the same way.
  EXPECT_FALSE(ImportSettingsFile(catalogue_, folder_.filePath("none.ini"), local_file_).ok);
  EXPECT_EQ(ReadLocal(), before);
}

TEST(LocalSettingsTest, FillOrderLocalFileThenSkinFallback) {
  QTemporaryDir folder;
  const QString local = folder.filePath("local.ini");
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder.path()));
  const struct {
    // The fill source is the local file's list when that file exists; its "()" or an absent file
    // falls through to PalWorldSettings.ini in the skin archive. An unreadable local list such as
    // "(a)" still counts as filled, with no pairs, and does not fall through.
    const char* local_value;  // null: no local file
    const char* fallback;     // null: no fallback entry
    bool filled;
    QString pairs;
  } cases[] = {
      {nullptr, nullptr, false, "()"},
      {"(A=1)", "(B=2)", true, "(A=1)"},
      {"(a)", "(B=2)", true, "()"},
      {"()", "(B=2)", true, "(B=2)"},
      {nullptr, "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(B=2,C=3)\r\n", true,
       "(B=2,C=3)"},
  };
  for (const auto& c : cases) {
    // Each case starts with no local file.
    QFile::remove(local);
    if (c.local_value) {
      ASSERT_TRUE(WriteProfileString(local, kSection, "OptionSettings", c.local_value));
    }
    // The archive is cleared every time, so one case's fallback never reaches the next.
    ClearSkinArchive();
    if (c.fallback) {
      ASSERT_TRUE(SetSkinArchive(testing::MakeZip({{"PalWorldSettings.ini", c.fallback, false}})));
    }
    WorldOptionList list;
    EXPECT_EQ(FillWorldOptionList(&list, local), c.filled) << c.fallback;
    EXPECT_EQ(list.ToOptionListText(), c.pairs) << c.fallback;
  }
  ClearSkinArchive();
  QDir::setCurrent(previous);
}

}  // namespace
}  // namespace quillet
