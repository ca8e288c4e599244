// The INI editor: profile-function semantics on real files, and the atomic replace.
#include "settings/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quillet {
namespace {

// Each test gets a fresh temporary folder. The settings.ini path is only named here, not created.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    path_ = folder_.filePath("settings.ini");
  }
  void Write(const QByteArray& text) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // An absent file reads as "<missing>", so the tests can tell a missing file from an empty one.
  QByteArray Read() {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QTemporaryDir folder_;
  QString path_;
};

// Section and key names match ignoring case, and surrounding spaces are trimmed from the value.
// The first matching key of the first matching section wins, so "second" and "third section" are
// never returned. A 20002-character value comes back whole. Stray lines and comments are skipped.
TEST_F(IniFileTest, ReadsIgnoringCaseAndWhole) {
  const QString long_value = "(" + QString(20000, 'x') + ")";
  Write(
      "; comment\r\nstray line before any section\r\n[Other]\r\nOptionSettings=other\r\n"
      "[/script/pal.palgameworldsettings]\r\n  optionsettings =  " +
      long_value.toUtf8() +
      "  \r\nOptionSettings=second\r\n[/Script/Pal.PalGameWorldSettings]\r\n"
      "OptionSettings=third section\r\n");
  const struct {
    const char* section;
    const char* key;
    QString value;
  } cases[] = {
      {"/Script/Pal.PalGameWorldSettings", "OptionSettings", long_value},
      {"/SCRIPT/PAL.PALGAMEWORLDSETTINGS", "OPTIONSETTINGS", long_value},
      {"other", "optionsettings", "other"},
      {"Missing", "OptionSettings", "fallback"},
      {"Other", "Missing", "fallback"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadProfileString(path_, c.section, c.key, "fallback"), c.value) << c.section;
  EXPECT_EQ(ReadProfileString(folder_.filePath("none.ini"), "A", "B", "fb"), "fb");
}

// A write replaces only the first matching line and writes the key in the caller's spelling. The
// BOM, comments, blank lines and lines without '=' stay. A new key goes after the section's last
// non-blank line, and a new section is appended at the end.
TEST_F(IniFileTest, WriteChangesOneLineAndKeepsTheRest) {
  const QByteArray before =
      "\xEF\xBB\xBF; keep me\r\n[Other]\r\nKey=1\r\nodd line without equals\r\n\r\n"
      "[/Script/Pal.PalGameWorldSettings]\r\noptionsettings=(old)\r\nExtra=kept\r\n\r\n"
      "[Last]\r\nZ=9\r\n";
  Write(before);
  ASSERT_TRUE(
      WriteProfileString(path_, "/Script/Pal.PalGameWorldSettings", "OptionSettings", "(A=1)"));
  QByteArray expected = before;
  expected.replace("optionsettings=(old)", "OptionSettings=(A=1)");
  EXPECT_EQ(Read(), expected);

  ASSERT_TRUE(WriteProfileString(path_, "other", "NewKey", "v"));
  expected.replace("odd line without equals\r\n", "odd line without equals\r\nNewKey=v\r\n");
  EXPECT_EQ(Read(), expected);

  ASSERT_TRUE(WriteProfileString(path_, "Added", "K", "x"));
  EXPECT_EQ(Read(), expected + "[Added]\r\nK=x\r\n");
}

// A new file gets CRLF line ends, while an existing file keeps its LF style. A replace keeps a
// missing final line end; an append adds line ends before and after the new line. A value with a
// line break is refused, leaving the file unchanged.
TEST_F(IniFileTest, NewFilesAndLineEndStyles) {
  ASSERT_TRUE(
      WriteProfileString(path_, "/Script/Pal.PalGameWorldSettings", "OptionSettings", "()"));
  EXPECT_EQ(Read(), "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=()\r\n");

  Write("[S]\nA=1\nB=2");  // LF ends and no final line end
  ASSERT_TRUE(WriteProfileString(path_, "S", "a", "3"));
  EXPECT_EQ(Read(), "[S]\na=3\nB=2");
  ASSERT_TRUE(WriteProfileString(path_, "S", "C", "4"));
  EXPECT_EQ(Read(), "[S]\na=3\nB=2\nC=4\n");

  EXPECT_FALSE(WriteProfileString(path_, "S", "C", "two\nlines"));
  EXPECT_EQ(Read(), "[S]\na=3\nB=2\nC=4\n");
}

// The hard link shares the old file's data, so it still holding "old" after the save shows the
// path was pointed at a new file rather than rewritten in place.
TEST_F(IniFileTest, SavesReplaceTheFileAtomically) {
  Write("[S]\r\nA=old\r\n");
  // A second name for the old file: an in-place write would change it too; a replace does not.
  const QString old_name = folder_.filePath("old-link.ini");
  ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(old_name).constData()),
            0);
  ASSERT_TRUE(WriteProfileString(path_, "S", "A", "new"));
  EXPECT_EQ(Read(), "[S]\r\nA=new\r\n");
  QFile old_file(old_name);
  ASSERT_TRUE(old_file.open(QIODevice::ReadOnly));
  EXPECT_EQ(old_file.readAll(), "[S]\r\nA=old\r\n");

  // A path that cannot be written (its folder is a file) fails and leaves nothing behind.
  EXPECT_FALSE(WriteProfileString(path_ + "/inside.ini", "S", "A", "x"));
  EXPECT_EQ(Read(), "[S]\r\nA=new\r\n");
}

}  // namespace
}  // namespace quillet
