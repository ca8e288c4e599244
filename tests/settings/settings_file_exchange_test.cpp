// Reading and writing game settings files: the game's own default file (119 settings, one of them
// a parenthesised list) comes back unchanged through parse and print, the local file and an
// export; export then import gives the identical text; refused inputs; the written file's mode.
#include "settings/settings_file_exchange.h"
#include "settings/ini_file.h"
#include "settings/world_option_list.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

const QString kReferenceFile =
    QStringLiteral(QUILLET_SETTINGS_TEST_DATA "/DefaultPalWorldSettings-1.0.ini");

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file's mode without the "user" bits Qt adds for the current user.
QFile::Permissions ModeOf(const QString& path) {
  return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The reference file's OptionSettings value, cut out by hand rather than by the INI reader.
QString ReferenceOptionList() {
  const QByteArray text = Bytes(kReferenceFile);
  const qsizetype start = text.indexOf("\nOptionSettings=") + 16;
  const qsizetype end = text.indexOf('\n', start);
  return QString::fromUtf8(text.mid(start, end < 0 ? -1 : end - start)).trimmed();
}

TEST(SettingsFileExchange, TheGamesDefaultFileRoundTrips) {
  const QString option_list = ReferenceOptionList();
  ASSERT_TRUE(option_list.startsWith("(Difficulty=None,")) << option_list.left(40).toStdString();
  // Independent count: every key is a name followed by "=" after "(" or ",".
  const qsizetype expected_pairs =
      option_list.count(QRegularExpression(QStringLiteral("[(,][A-Za-z_0-9]+=")));
  ASSERT_EQ(expected_pairs, 119);

  const SettingsFileRead read = ReadSettingsFile(kReferenceFile);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  EXPECT_EQ(read.list.options().size(), 119);
  EXPECT_EQ(read.list.FindValue("CrossplayPlatforms"), "(Steam,Xbox,PS5,Mac)");
  EXPECT_EQ(read.list.FindValue("ServerName"), "\"Default Palworld Server\"");
  EXPECT_EQ(read.list.FindValue("BanListURL"), "\"https://b.palworldgame.com/api/banlist.txt\"");
  EXPECT_EQ(read.list.ToOptionListText(), option_list);

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Through the local settings file.
  const QString local = folder.filePath("local.ini");
  ASSERT_TRUE(read.list.SaveToFile(local));
  WorldOptionList reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(local));
  EXPECT_EQ(reloaded.options(), read.list.options());
  // Through an export and an import: the identical text.
  const QString exported = folder.filePath("PalWorldSettings.ini");
  QString error;
  ASSERT_TRUE(WriteSettingsFile(read.list, exported, &error)) << error.toStdString();
  EXPECT_EQ(Bytes(exported), "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=" +
                                 option_list.toUtf8() + "\r\n");
  const SettingsFileRead again = ReadSettingsFile(exported);
  ASSERT_TRUE(again.ok) << again.error.toStdString();
  EXPECT_EQ(again.list.options(), read.list.options());
  const QString second = folder.filePath("second.ini");
  ASSERT_TRUE(WriteSettingsFile(again.list, second, &error));
  EXPECT_EQ(Bytes(second), Bytes(exported));
}

TEST(SettingsFileExchange, ExportIsAtomicAndOwnerOnlyWhenNew) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  WorldOptionList list;
  ASSERT_TRUE(list.ParseOptionList("(ExpRate=2,AdminPassword=\"secret\")"));
  const QString path = folder.filePath("new/PalWorldSettings.ini");
  QString error;
  ASSERT_TRUE(WriteSettingsFile(list, path, &error)) << error.toStdString();
  EXPECT_EQ(ModeOf(path), QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(SettingsFileText(list), Bytes(path));

  // A file the owner made readable to others keeps its mode when replaced.
  const QString existing = folder.filePath("shared.ini");
  Write(existing, "old");
  const QFile::Permissions shared =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(existing, shared));
  ASSERT_TRUE(WriteSettingsFile(list, existing, &error));
  EXPECT_EQ(ModeOf(existing), shared);
  EXPECT_EQ(Bytes(existing), SettingsFileText(list));

  // A folder in the way: refused, nothing written.
  EXPECT_FALSE(WriteSettingsFile(list, folder.path(), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(SettingsFileExchange, RefusedFiles) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct {
    const char* name;
    QByteArray content;  // null: no file
    const char* error_part;
  } cases[] = {
      {"missing.ini", QByteArray(), "is not a readable file"},
      {"other.ini", "[Other]\r\nOptionSettings=(A=1)\r\n", "has no OptionSettings"},
      {"empty.ini", "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=()\r\n",
       "hold no KEY=VALUE pairs"},
      {"nopairs.ini", "[/Script/Pal.PalGameWorldSettings]\nOptionSettings=(nothing)\n",
       "hold no KEY=VALUE pairs"},
      {"huge.ini", QByteArray(2 * 1024 * 1024, ' '), "too large"},
  };
  for (const auto& c : cases) {
    const QString path = folder.filePath(c.name);
    if (!c.content.isNull()) Write(path, c.content);
    const SettingsFileRead read = ReadSettingsFile(path);
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_TRUE(read.error.contains(c.error_part)) << read.error.toStdString();
    EXPECT_TRUE(read.list.isEmpty()) << c.name;
  }
  EXPECT_FALSE(ReadSettingsFile(folder.path()).ok);  // a folder
}

}  // namespace
}  // namespace quillet
