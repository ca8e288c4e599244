// The import told truthfully, against the shipped catalogue: the game's 1.0 default file comes back
// byte for byte in what a Custom save sends; a hand-wrapped file is joined and reported with what
// could not be read and what is outside its rules (kept as written, refused until fixed);
// unbalanced input writes nothing; the settings newer than old servers go only when set.
#include "settings/settings_import.h"
#include "settings/config_text.h"
#include "settings/ini_file.h"
#include "settings/shipped_catalogue_fixture.h"
#include "support/file_bytes.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Checks importing a game settings file into the local settings file, using the shipped catalogue
// fixture. ImportSettingsFile reads the file and stores its OptionSettings in local_file_.
// PrepareCustomSave then builds the text a Custom save sends from catalogue_ and that stored file,
// so each import must come before the save. The import result holds what was read and a review of
// values outside catalogue rules or unknown to it. ImportReportLines turns both into report
// sentences.
const QString kReferenceFile =
    QStringLiteral(QUILLET_SETTINGS_TEST_DATA "/DefaultPalWorldSettings-1.0.ini");
const char kSection[] = "/Script/Pal.PalGameWorldSettings";

class SettingsImportTest : public test::ShippedCatalogueFixture {
 protected:
  // Every call truncates and rewrites the same PalWorldSettings.ini in the fixture's folder, so
  // inside a loop each input replaces the one before.
  QString WriteGameFile(const QByteArray& bytes) {
    const QString path = folder_.filePath("PalWorldSettings.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  // 15 is the length of OptionSettings=, so parsing starts at the opening parenthesis. If the
  // prefix were missing, indexOf gives -1, start becomes 14, and the parse fails the EXPECT.
  QStringList SentKeys(const QString& settings_text) {
    WorldOptionList sent;
    const qsizetype start = settings_text.indexOf("OptionSettings=") + 15;
    EXPECT_TRUE(sent.ParseOptionList(settings_text.mid(start)));
    QStringList keys;
    for (const WorldOption& option : sent.options()) keys.append(option.key);
    return keys;
  }
};

TEST_F(SettingsImportTest, TheGamesOwnFileComesBackByteForByte) {
  const QByteArray reference = test::ReadAll(kReferenceFile);
  // 16 covers the newline plus OptionSettings=. option_list is the reference bytes from the
  // opening parenthesis up to, but not including, the next newline.
  const qsizetype start = reference.indexOf("\nOptionSettings=") + 16;
  const QByteArray option_list = reference.mid(start, reference.indexOf('\n', start) - start);

  const SettingsImport imported = ImportSettingsFile(catalogue_, kReferenceFile, local_file_);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();
  // 119 matches the fixture's catalogue size. With nothing unread and nothing outside the
  // catalogue, the file and the catalogue hold the same keys.
  EXPECT_EQ(imported.read.list.options().size(), 119);
  EXPECT_TRUE(imported.read.unread.isEmpty());
  EXPECT_FALSE(imported.read.joined());
  EXPECT_TRUE(imported.review.outside.isEmpty())
      << imported.review.outside.value(0).reason.toStdString();
  // The catalogue now has a row for every setting of the game's 1.0 file.
  EXPECT_TRUE(imported.review.not_in_catalogue.isEmpty())
      << imported.review.not_in_catalogue.join(',').toStdString();

  // An empty change list saves only what the import stored. A byte-for-byte match means no value
  // was reformatted and no key was moved.
  const CustomSaveResult shown = PrepareCustomSave(catalogue_, local_file_, {});
  ASSERT_TRUE(shown.ok) << shown.error.toStdString();
  EXPECT_EQ(shown.settings_text.toUtf8(),
            QByteArray("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=") + option_list);
}

TEST_F(SettingsImportTest, AHandWrappedFileIsJoinedAndEverythingIsReported) {
  const QString path = WriteGameFile(
      "[/Script/Pal.PalGameWorldSettings]\r\n"
      "OptionSettings=(ExpRate=2.000000,\r\n"
      "  DayTimeSpeedRate=9.000000,DeathPenalty=Everything,\r\n"
      "  Broken,Name With Space=1,\r\n"
      "  ExpRate=5.000000,CrossplayPlatforms=(Steam,Switch),\r\n"
      "  MyModSetting=7,ServerPassword=\"a=b, c\")\r\n");
  const SettingsImport imported = ImportSettingsFile(catalogue_, path, local_file_);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();
  const SettingsFileRead& read = imported.read;
  EXPECT_TRUE(read.joined());
  EXPECT_EQ(read.first_line, 2);
  EXPECT_EQ(read.last_line, 6);

  QStringList taken;
  for (const WorldOption& option : read.list.options()) taken.append(option.key);
  // Only well-formed pieces seen for the first time are taken, in file order. The repeated ExpRate
  // and the two malformed pieces are left out.
  EXPECT_EQ(taken, QStringList({"ExpRate", "DayTimeSpeedRate", "DeathPenalty", "CrossplayPlatforms",
                                "MyModSetting", "ServerPassword"}));
  EXPECT_EQ(read.list.FindValue("ExpRate"), "2.000000");  // the first value counts
  EXPECT_EQ(read.list.FindValue("ServerPassword"), "\"a=b, c\"");

  // Unread pieces come in file order, each tagged with the line it starts on. A bad name or a
  // repeat is shown with its value hidden behind "...".
  ASSERT_EQ(read.unread.size(), 3);
  EXPECT_EQ(read.unread[0].line, 4);
  EXPECT_EQ(read.unread[0].text, "Broken");
  EXPECT_TRUE(read.unread[0].reason.contains("no \"=\"")) << read.unread[0].reason.toStdString();
  EXPECT_EQ(read.unread[1].line, 4);
  EXPECT_EQ(read.unread[1].text, "Name With Space=...");  // never a value
  EXPECT_TRUE(read.unread[1].reason.contains("not a setting name"));
  EXPECT_EQ(read.unread[2].line, 5);
  EXPECT_EQ(read.unread[2].text, "ExpRate=...");
  EXPECT_TRUE(read.unread[2].reason.contains("repeats ExpRate"));

  // Outside their rules: kept exactly as written, and refused by a Custom save until fixed.
  QStringList outside;
  for (const ImportReview::Marked& marked : imported.review.outside) outside.append(marked.key);
  EXPECT_EQ(outside, QStringList({"DayTimeSpeedRate", "DeathPenalty", "CrossplayPlatforms"}));
  EXPECT_TRUE(imported.review.outside[0].reason.contains("outside its range 0.100000-5.000000"));
  EXPECT_EQ(imported.review.not_in_catalogue, QStringList({"MyModSetting"}));
  // The import already stored the out-of-rule values unchanged. Only the later save refuses them,
  // and its error names the key.
  WorldOptionList stored;
  ASSERT_TRUE(stored.LoadFromFile(local_file_));
  EXPECT_EQ(stored.FindValue("DayTimeSpeedRate"), "9.000000");
  EXPECT_EQ(stored.FindValue("DeathPenalty"), "Everything");
  EXPECT_EQ(stored.FindValue("CrossplayPlatforms"), "(Steam,Switch)");
  const CustomSaveResult refused = PrepareCustomSave(catalogue_, local_file_, {});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.error.contains("DayTimeSpeedRate")) << refused.error.toStdString();

  // Report lines follow a fixed order: taken keys, the join note, unread pieces, out-of-rule
  // values, and keys not in the catalogue last. The three unread pieces fill indexes 2 to 4, so
  // the first out-of-rule line is at 5.
  const QStringList lines = ImportReportLines(read, imported.review);
  EXPECT_EQ(lines.value(0),
            "Taken (6): ExpRate, DayTimeSpeedRate, DeathPenalty, CrossplayPlatforms, "
            "MyModSetting, ServerPassword");
  EXPECT_EQ(lines.value(1), "OptionSettings was wrapped over lines 2 to 6; joined into one line");
  EXPECT_EQ(lines.value(2), "Not read, line 4: \"Broken\": no \"=\" between a name and a value");
  EXPECT_TRUE(
      lines.value(5).startsWith("Kept as written but refused until fixed: The value "
                                "\"9.000000\" of DayTimeSpeedRate"));
  EXPECT_EQ(lines.last(), "Not in the settings form, kept and sent as written: MyModSetting");
  // The password's value is not repeated anywhere in the report.
  EXPECT_FALSE(lines.join('\n').contains("a=b")) << lines.join('\n').toStdString();
}

TEST_F(SettingsImportTest, UnbalancedInputChangesNothing) {
  ASSERT_TRUE(WriteProfileString(local_file_, "Mine", "Keep", "me"));
  ASSERT_TRUE(WriteProfileString(local_file_, kSection, "OptionSettings", "(ExpRate=3)"));
  // This snapshot includes the unrelated Mine section, so a partial write by any refused import
  // would show up.
  const QByteArray before = test::ReadAll(local_file_);
  // Three unbalanced inputs: an unclosed quote, parentheses never closed across lines, and one
  // closing parenthesis too many.
  const char* const bad[] = {
      "[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2,ServerName=\"Mine)\n",
      "[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2,\nCrossplayPlatforms=(Steam\n",
      "[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(ExpRate=2))\n",
  };
  for (const char* text : bad) {
    const SettingsImport refused = ImportSettingsFile(catalogue_, WriteGameFile(text), local_file_);
    EXPECT_FALSE(refused.ok) << text;
    EXPECT_TRUE(refused.error.contains(", line ")) << refused.error.toStdString();
    EXPECT_EQ(test::ReadAll(local_file_), before) << text;
  }
}

TEST_F(SettingsImportTest, NewerSettingsGoOnlyWhenSetOrHeld) {
  QStringList newer;
  for (const EditItemModel& item : catalogue_)
    if (item.only_when_set) newer.append(item.key);
  ASSERT_EQ(newer.size(), 31);
  for (qsizetype i = 0; i < 88; ++i) EXPECT_FALSE(catalogue_[i].only_when_set) << i;

  // Untouched: none of them is sent.
  CustomSaveResult result = PrepareCustomSave(catalogue_, local_file_, {});
  ASSERT_TRUE(result.ok);
  QStringList keys = SentKeys(result.settings_text);
  EXPECT_EQ(keys.size(), 88);
  for (const QString& key : newer) EXPECT_FALSE(keys.contains(key)) << key.toStdString();

  // Set by the owner, or held by the local file: sent, and only those.
  ASSERT_TRUE(WriteProfileString(local_file_, kSection, "OptionSettings",
                                 "(bUseAuth=True,DenyTechnologyList=)"));
  result = PrepareCustomSave(catalogue_, local_file_,
                             {"bEnableVoiceChat=True", "CrossplayPlatforms=Xbox,Steam"});
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  keys = SentKeys(result.settings_text);
  EXPECT_EQ(keys.size(), 88 + 4);
  // Settings held in the file keep their place at the front, and settings from the change list go
  // at the end. The given CrossplayPlatforms list is sent wrapped in parentheses with its two
  // items swapped.
  EXPECT_TRUE(result.settings_text.contains("OptionSettings=(bUseAuth=True,DenyTechnologyList=,"));
  EXPECT_TRUE(
      result.settings_text.contains(",bEnableVoiceChat=True,CrossplayPlatforms=(Steam,Xbox))"))
      << result.settings_text.right(120).toStdString();
  EXPECT_FALSE(keys.contains("VoiceChatMaxVolumeDistance"));
}

}  // namespace
}  // namespace quillet
