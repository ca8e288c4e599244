// Language tables: loading from XML text or skin files, lookups, and the shipped tables.
#include "skin/language_table.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"

#include <QRegularExpression>

#include <utility>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Tests LanguageTable. It loads Text elements with id and value attributes, either from XML text
// or from a file path in the skin archive. A lookup returns the id itself when the id has no text.
// A failed load keeps the previous contents. The shipped tables are read through the embedded skin
// archive. LanguageText reads the process-wide CurrentLanguage table.
TEST(LanguageTableTest, LoadingAndLookupCases) {
  LanguageTable table;
  // Element and attribute names match in any case, and a later id replaces an earlier one.
  // Entities are decoded and spaces kept. Elements that lack an id or a value, or are not named
  // Text, are skipped.
  ASSERT_TRUE(table.Load(R"(<?xml version="1.0" encoding="UTF-8"?>
<Res>
  <Text id="res_a" value="First"/>
  <TEXT ID="res_b" VALUE="Upper-case names"/>
  <Text id="res_a" value="Replaced"/>
  <Text id="res_no_value"/>
  <Text value="no id"/>
  <Other id="res_other" value="not a Text element"/>
  <Text id="res_range" value="Range: %ls"/>
  <Text id="res_amp" value="A &amp; B &quot;q&quot;  two  spaces"/>
</Res>)"));
  const struct {
    const char* id;
    const char* text;
  } cases[] = {
      {"res_a", "Replaced"},
      {"res_b", "Upper-case names"},
      {"res_no_value", "res_no_value"},
      {"res_other", "res_other"},
      {"res_missing", "res_missing"},
      {"res_range", "Range: %ls"},
      {"res_amp", "A & B \"q\"  two  spaces"},
      {"RES_A", "RES_A"},  // ids are exact
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(table.Lookup(c.id), QString::fromUtf8(c.text)) << c.id;
  // The 4 entries are res_a, res_b, res_range and res_amp. The repeated res_a counts once.
  EXPECT_EQ(table.size(), 4);
}

TEST(LanguageTableTest, BadSourcesLeaveTheTableUnchanged) {
  LanguageTable table;
  ASSERT_TRUE(table.Load(R"(<Res><Text id="res_keep" value="kept"/></Res>)"));
  const char* bad[] = {
      R"(<Res><Text id="res_keep" value="changed"/>)",           // never closed
      R"(<Res><Text id="res_keep" value="changed"/></Res><x>)",  // junk after the root
      "<",
      "no_such_language_file.xml",
      "",
  };
  // Unclosed XML, content after the root, a missing file and empty input all fail. None of them
  // clears or part-fills the table.
  for (const char* source : bad) {
    EXPECT_FALSE(table.Load(QString::fromUtf8(source))) << source;
    EXPECT_EQ(table.Lookup("res_keep"), "kept") << source;
    EXPECT_EQ(table.size(), 1);
  }
  table.Clear();
  // Once cleared, lookups fall back to the id.
  EXPECT_EQ(table.Lookup("res_keep"), "res_keep");
}

class ShippedLanguageTest : public ::testing::Test {
 protected:
  // The archive must be installed before a shipped table can load, and it is removed after each
  // test.
  void SetUp() override { ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive())); }
  void TearDown() override { ClearSkinArchive(); }
};

TEST_F(ShippedLanguageTest, EnglishTableHoldsEveryShippedText) {
  LanguageTable table;
  // A backslash here and forward slashes in the later tests both find the file in the archive.
  ASSERT_TRUE(table.Load("language\\en.xml"));
  EXPECT_EQ(table.size(), 194);
  EXPECT_EQ(table.Lookup("res_err_server_conn"),
            "Failed to connect to server. Please try again later.");
  // Texts are stored as written, with their %d and %% markers left unformatted.
  EXPECT_EQ(table.Lookup("res_high_cpu"),
            "The server is overloaded,  'Restart the server immediately' %d%%");
  EXPECT_EQ(table.Lookup("res_range"), "Range: %ls");
  EXPECT_EQ(table.Lookup("res_mode_hight_explosion"), "Casual Mode");
  EXPECT_EQ(table.Lookup("res_op_server_success_text"),
            "Successful, server restart is expected to take 5~10 minutes");
  EXPECT_EQ(table.Lookup("res_manual_upload"), "Manual upload");
}

// The outcome sentences the window and quillet-cli show, word for word: the window's tests read
// them from the table, so their wording is pinned here.
TEST_F(ShippedLanguageTest, EnglishOutcomeSentencesKeepTheirWording) {
  LanguageTable table;
  ASSERT_TRUE(table.Load("language/en.xml"));
  const std::pair<const char*, const char*> sentences[] = {
      {"res_err_server_starting",
       "The server is currently restarting. Please try again in 5-10 minutes."},
      {"res_conn_server_ok", "Server restart successful. Please try to reconnect in 5-10 minutes."},
      {"res_update_config_ok",
       "Configuration update successful. Please try to reconnect in 5-10 minutes."},
      {"res_op_server_failed_text",
       "Operation failed, please check server status and try again later"},
      {"res_delete_save_success", "Archive deleted successfully"},
      {"res_add_save_failed_text",
       "Adding failed, please check the archive directory and Players folder."},
      {"res_upload_cancelled", "Upload cancelled. The server's archive was not changed."},
      {"res_save_check_no_level", "This folder has no Level.sav, so it holds no world to upload."},
      {"res_answer_unreadable",
       "The supplier's answer could not be read. The operation may have been carried out; please "
       "check the server before trying again."},
  };
  for (const auto& [id, text] : sentences) EXPECT_EQ(table.Lookup(id), text) << id;
}

TEST_F(ShippedLanguageTest, ChineseTableHoldsItsTranslationsWithoutTheRangeHint) {
  LanguageTable english;
  ASSERT_TRUE(english.Load("language/en.xml"));
  LanguageTable chinese;
  ASSERT_TRUE(chinese.Load("language/zh-cn.xml"));
  // The Chinese table has fewer ids than the English one. A missing id returns the id itself, not
  // the English text, so res_range is checked with Contains.
  EXPECT_EQ(chinese.size(), 141);
  EXPECT_FALSE(chinese.Contains("res_range"));
  for (const char* id : {"res_save_config_tip", "res_config_now", "res_mode_nomal",
                         "res_mode_hight_explosion", "res_mode_hardcore", "res_mode_custom"}) {
    EXPECT_TRUE(chinese.Contains(id)) << id;
    EXPECT_NE(chinese.Lookup(id), english.Lookup(id)) << id;
    // \p{Han} matches any Han character. Together with the inequality, this shows each text is
    // really translated.
    EXPECT_TRUE(chinese.Lookup(id).contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << id;
  }
}

TEST_F(ShippedLanguageTest, ProcessTableAnswersTheWindowAndTheCli) {
  // The table is shared by the whole process, so it is cleared before and after, and no other
  // test's texts leak in or out.
  CurrentLanguage().Clear();
  EXPECT_EQ(LanguageText("res_save"), "res_save");
  ASSERT_TRUE(CurrentLanguage().Load("language/en.xml"));
  EXPECT_EQ(LanguageText("res_save"), "Save");
  CurrentLanguage().Clear();
}

}  // namespace
}  // namespace quillet
