// The settings' one-line help texts: the shipped English file against the shipped catalogue, a
// second language over English, and language texts that are not codes.
#include "settings/setting_help.h"
#include "settings/shipped_catalogue_fixture.h"
#include "skin/skin_files.h"
#include "skin/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

constexpr qsizetype kMaxHelpLength = 160;

using ShippedSettingHelpTest = test::ShippedCatalogueFixture;

TEST_F(ShippedSettingHelpTest, EnglishFileCoversExactlyTheCatalogueOnOneLineEach) {
  // The file as shipped, not as the loader tidies it.
  const QByteArray bytes = ReadSkinFile(SettingHelpFileName("en"));
  ASSERT_FALSE(bytes.isEmpty());
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  ASSERT_TRUE(document.isObject()) << error.errorString().toStdString();
  const QJsonObject help = document.object();

  QSet<QString> catalogue_keys;
  for (const EditItemModel& item : catalogue_) {
    catalogue_keys.insert(item.key);
    const QJsonValue value = help.value(item.key);
    ASSERT_TRUE(value.isString()) << "no help text for " << item.key.toStdString();
    const QString text = value.toString();
    EXPECT_FALSE(text.trimmed().isEmpty()) << item.key.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        << item.key.toStdString();
    EXPECT_LE(text.size(), kMaxHelpLength) << item.key.toStdString();
    EXPECT_EQ(text, text.trimmed()) << item.key.toStdString();
  }
  for (const QString& key : help.keys())
    EXPECT_TRUE(catalogue_keys.contains(key)) << "help for unknown key " << key.toStdString();
  EXPECT_EQ(help.size(), catalogue_.size());
}

TEST_F(ShippedSettingHelpTest, EveryCatalogueItemHasHelpInEveryLanguage) {
  // "de" has no file of its own: it reads as English.
  for (const char* language : {"en", "de", "zh-cn"}) {
    const QHash<QString, QString> help = LoadSettingHelp(language);
    EXPECT_EQ(help.size(), catalogue_.size()) << language;
    for (const EditItemModel& item : catalogue_)
      EXPECT_FALSE(help.value(item.key).isEmpty()) << language << " " << item.key.toStdString();
  }
  EXPECT_EQ(LoadSettingHelp("de"), LoadSettingHelp("en"));
}

TEST(SettingHelpFileNameTest, NamesTheFileBesideTheCatalogue) {
  EXPECT_EQ(SettingHelpFileName("en"), "pal_help_en.json");
  EXPECT_EQ(SettingHelpFileName("zh-cn"), "pal_help_zh-cn.json");
}

// A skin of our own making, with the current folder in a temporary folder so that the reader's
// fall-back to disk files is under the test's control.
class SettingHelpLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  }
  void TearDown() override {
    QDir::setCurrent(previous_);
    ClearSkinArchive();
  }
  void SetSkin(const QList<testing::ZipFixtureEntry>& entries) {
    const QByteArray archive = testing::MakeZip(entries);
    ASSERT_FALSE(archive.isEmpty());
    ASSERT_TRUE(SetSkinArchive(archive));
  }
  void WriteDiskFile(const QString& relative, const QByteArray& data) {
    const QString path = folder_.filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }

  QTemporaryDir folder_;
  QString previous_;
};

const QByteArray kEnglish = R"({"A": "English A", "B": "English B", "C": "English C"})";
const QHash<QString, QString> kEnglishTexts = {
    {"A", "English A"}, {"B", "English B"}, {"C", "English C"}};

TEST_F(SettingHelpLanguageTest, SecondLanguageOverridesOnlyItsOwnKeys) {
  SetSkin({{"pal_help_en.json", kEnglish},
           // B is empty and C is not a text: both keep English. Z is the language's own.
           {"pal_help_de.json", R"({"A": "Deutsch\nA  lang", "B": " ", "C": 5, "Z": "nur de"})"},
           {"pal_help_fr.json", "not json"}});

  const QHash<QString, QString> expected_de = {
      {"A", "Deutsch A lang"}, {"B", "English B"}, {"C", "English C"}, {"Z", "nur de"}};
  EXPECT_EQ(LoadSettingHelp("de"), expected_de);
  EXPECT_EQ(LoadSettingHelp("fr"), kEnglishTexts);  // unreadable file
  EXPECT_EQ(LoadSettingHelp("it"), kEnglishTexts);  // no file
  EXPECT_EQ(LoadSettingHelp("en"), kEnglishTexts);
}

TEST_F(SettingHelpLanguageTest, LanguageWithoutEnglishUnderItHasOnlyItsOwnTexts) {
  SetSkin({{"pal_help_de.json", R"({"A": "Deutsch A"})"}});
  EXPECT_EQ(LoadSettingHelp("de"), (QHash<QString, QString>{{"A", "Deutsch A"}}));
  EXPECT_TRUE(LoadSettingHelp("en").isEmpty());
}

TEST_F(SettingHelpLanguageTest, LanguageThatIsNotACodeGivesEnglishOnly) {
  // Every language below names a file that exists (in the archive, or on disk through "..");
  // only the code check keeps it out.
  const QByteArray planted = R"({"A": "planted"})";
  SetSkin({{"pal_help_en.json", kEnglish},
           {"pal_help_a/b.json", planted},
           {"pal_help_de.x.json", planted},
           {"pal_help_de .json", planted},
           {"pal_help_.json", planted}});
  ASSERT_TRUE(QDir().mkdir(folder_.filePath("pal_help_x")));
  WriteDiskFile("planted.json", planted);

  for (const char* code : {"a/b", "a\\b", "de.x", "de ", "", "x/../planted"}) {
    const QString language = QString::fromUtf8(code);
    ASSERT_EQ(ReadSkinFile(SettingHelpFileName(language)), planted) << code;
    EXPECT_EQ(LoadSettingHelp(language), kEnglishTexts) << code;
  }
}

}  // namespace
}  // namespace quillet
