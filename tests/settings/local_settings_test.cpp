// The local settings file's place and protection: the user's state folder, created owner-only,
// the file owner-only and replaced whole; a file an earlier version left in the temporary folder
// is read until the first save in the new place, but only when it is the user's own regular file,
// and nothing is ever written there (a planted link or file stays as it was).
#include "settings/local_settings.h"
#include "settings/config_text.h"
#include "settings/ini_file.h"
#include "settings/shipped_catalogue_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace quillet {
namespace {

const char kSection[] = "/Script/Pal.PalGameWorldSettings";
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = kOwnerOnlyFile | QFile::ExeOwner;

QFile::Permissions ModeOf(const QString& path) {
  // Without the "user" bits Qt adds for the current user.
  return QFile::permissions(path) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The user's state and temporary folders point into the fixture's folder for each test.
class LocalSettingsPlaceTest : public test::ShippedCatalogueFixture {
 protected:
  void SetUp() override {
    ShippedCatalogueFixture::SetUp();
    saved_state_ = qgetenv("XDG_STATE_HOME");
    saved_tmp_ = qgetenv("TMPDIR");
    state_home_ = folder_.filePath("state");  // not created: the save makes it
    temp_ = folder_.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(temp_));
    qputenv("XDG_STATE_HOME", state_home_.toLocal8Bit());
    qputenv("TMPDIR", temp_.toLocal8Bit());
    old_file_ = QDir(temp_).filePath("VardoPalServerConfig.ini");
  }
  void TearDown() override {
    qputenv("XDG_STATE_HOME", saved_state_);
    qputenv("TMPDIR", saved_tmp_);
    ShippedCatalogueFixture::TearDown();
  }

  // Writes an old-place file with the given option list and mode.
  void PlantOldFile(const QString& path, const char* option_list, QFile::Permissions mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("[") + kSection + "]\r\nOptionSettings=" + option_list + "\r\n");
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, mode));
  }

  // A Custom save with one override, as quillet-cli makes it, written to the local file as the
  // session writes it before sending.
  void Save(const char* assignment) {
    const CustomSaveResult result =
        PrepareCustomSave(catalogue_, LocalSettingsPath(), {QString::fromUtf8(assignment)});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_TRUE(result.list.SaveToFile(LocalSettingsPath()));
  }

  QByteArray saved_state_;
  QByteArray saved_tmp_;
  QString state_home_;
  QString temp_;
  QString old_file_;
};

TEST_F(LocalSettingsPlaceTest, TheFileLivesInTheStateFolderOwnerOnly) {
  const QString expected = state_home_ + "/quillet/VardoPalServerConfig.ini";
  EXPECT_EQ(LocalSettingsPath(), expected);
  EXPECT_EQ(OldLocalSettingsPath(), old_file_);
  SetLocalSettingsFileName("OstPalServerConfig2.ini");
  EXPECT_EQ(LocalSettingsPath(), state_home_ + "/quillet/OstPalServerConfig2.ini");
  SetLocalSettingsFileName(kDefaultLocalSettingsFileName);

  Save("ExpRate=2.5");
  EXPECT_EQ(ModeOf(state_home_), kOwnerOnlyFolder);
  EXPECT_EQ(ModeOf(state_home_ + "/quillet"), kOwnerOnlyFolder);
  EXPECT_EQ(ModeOf(expected), kOwnerOnlyFile);
  EXPECT_EQ(ReadProfileString(expected, kSection, "OptionSettings").count('='), 88);
  // Nothing in the temporary folder.
  EXPECT_TRUE(QDir(temp_)
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
                  .isEmpty());

  // A file made readable to others becomes owner-only again with the next save; the folder
  // left no temporary file behind.
  ASSERT_TRUE(
      QFile::setPermissions(expected, kOwnerOnlyFile | QFile::ReadGroup | QFile::ReadOther));
  Save("ExpRate=3");
  EXPECT_EQ(ModeOf(expected), kOwnerOnlyFile);
  EXPECT_EQ(QDir(state_home_ + "/quillet").entryList(QDir::Files | QDir::Hidden),
            QStringList{"VardoPalServerConfig.ini"});
}

// The log makes the state folder first, with the usual mode: the save narrows it to owner-only
// before the file goes in, and refuses a folder that is a link.
TEST_F(LocalSettingsPlaceTest, AnExistingWiderStateFolderIsNarrowedAndALinkRefused) {
  const QString quillet = state_home_ + "/quillet";
  ASSERT_TRUE(QDir().mkpath(quillet));
  ASSERT_EQ(::chmod(QFile::encodeName(quillet).constData(), 0755), 0);
  Save("ExpRate=2.5");
  EXPECT_EQ(ModeOf(quillet), kOwnerOnlyFolder);
  EXPECT_EQ(ModeOf(quillet + "/VardoPalServerConfig.ini"), kOwnerOnlyFile);

  // A link in place of the folder: nothing is written through it.
  const QString elsewhere = folder_.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(QDir(quillet).removeRecursively());
  ASSERT_TRUE(QFile::link(elsewhere, quillet));
  const CustomSaveResult result = PrepareCustomSave(catalogue_, LocalSettingsPath(), {});
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_FALSE(result.list.SaveToFile(LocalSettingsPath()));
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(LocalSettingsPlaceTest, AnOldFileIsReadUntilTheFirstSaveInTheNewPlace) {
  PlantOldFile(old_file_, "(PublicPort=9999,ExpRate=3.000000,ServerName=\"Old, home\")",
               kOwnerOnlyFile | QFile::ReadGroup | QFile::ReadOther);
  const QByteArray old_bytes = Bytes(old_file_);

  WorldOptionList list;
  ASSERT_TRUE(FillWorldOptionList(&list, LocalSettingsPath()));
  EXPECT_EQ(list.ToOptionListText(), "(PublicPort=9999,ExpRate=3.000000,ServerName=\"Old, home\")");
  // A caller with its own path does not look at the old place.
  WorldOptionList other;
  EXPECT_FALSE(FillWorldOptionList(&other, folder_.filePath("elsewhere.ini")));

  Save("bIsPvP=true");
  const QString stored = ReadProfileString(LocalSettingsPath(), kSection, "OptionSettings");
  EXPECT_TRUE(stored.startsWith("(PublicPort=9999,ExpRate=3.000000,ServerName=\"Old, home\","))
      << stored.left(80).toStdString();
  EXPECT_TRUE(stored.contains(",bIsPvP=True,"));
  EXPECT_EQ(Bytes(old_file_), old_bytes);  // read, never written

  // From now on the new place wins, whatever the old file holds.
  PlantOldFile(old_file_, "(ExpRate=7)", kOwnerOnlyFile);
  WorldOptionList after;
  ASSERT_TRUE(FillWorldOptionList(&after, LocalSettingsPath()));
  EXPECT_EQ(after.FindValue("ExpRate"), "3.000000");
}

TEST_F(LocalSettingsPlaceTest, PlantedOldFilesAreNeitherReadNorWrittenThrough) {
  // The owner's own file somewhere else, which a link at the old place points to.
  const QString target = folder_.filePath("target.ini");
  PlantOldFile(target, "(AdminPassword=\"planted\")", kOwnerOnlyFile);
  const QByteArray target_bytes = Bytes(target);
  const bool root = ::geteuid() == 0;

  enum Kind { kLink, kOthersMayWrite, kOtherOwner, kFifo };
  for (Kind kind : {kLink, kOthersMayWrite, kOtherOwner, kFifo}) {
    QFile::remove(old_file_);
    QDir(state_home_).removeRecursively();
    switch (kind) {
      case kLink:
        ASSERT_TRUE(QFile::link(target, old_file_));
        break;
      case kOthersMayWrite:
        PlantOldFile(old_file_, "(AdminPassword=\"planted\")",
                     kOwnerOnlyFile | QFile::WriteGroup | QFile::WriteOther);
        break;
      case kOtherOwner:
        if (!root) continue;  // only root can make a file that another user owns
        PlantOldFile(old_file_, "(AdminPassword=\"planted\")", kOwnerOnlyFile);
        ASSERT_EQ(::chown(QFile::encodeName(old_file_).constData(), 65534, 65534), 0);
        break;
      case kFifo:  // would block a reader that waits for a writer
        ASSERT_EQ(::mkfifo(QFile::encodeName(old_file_).constData(), 0600), 0);
        break;
    }
    WorldOptionList list;
    FillWorldOptionList(&list, LocalSettingsPath());
    EXPECT_EQ(list.FindValue("AdminPassword"), "") << kind;

    Save("ExpRate=2");
    WorldOptionList stored;
    ASSERT_TRUE(stored.LoadFromFile(LocalSettingsPath()));
    EXPECT_EQ(stored.FindValue("AdminPassword"), "\"\"") << kind;  // the catalogue default
    EXPECT_EQ(Bytes(target), target_bytes) << kind;
    if (kind == kLink) {
      EXPECT_TRUE(QFileInfo(old_file_).isSymLink());
    }
  }
}

TEST(LocalSettingsTest, PathRules) {
  EXPECT_EQ(LocalSettingsPathIn("/home/x/.local/state/quillet", "VardoPalServerConfig.ini"),
            "/home/x/.local/state/quillet/VardoPalServerConfig.ini");
  // An apostrophe in the folder is an ordinary character for our INI editor.
  EXPECT_EQ(LocalSettingsPathIn("/home/o'neil/state", "VardoPalServerConfig.ini"),
            "/home/o'neil/state/VardoPalServerConfig.ini");
  EXPECT_EQ(LocalSettingsPathIn("", "VardoPalServerConfig.ini"), "VardoPalServerConfig.ini");
  EXPECT_EQ(LocalSettingsFileName(), "VardoPalServerConfig.ini");
}

}  // namespace
}  // namespace quillet
