// The skin file reader: archive first, then a disk file relative to the current folder, else
// nothing; and the archive compiled into the program.
#include "skin/skin_files.h"
#include "skin/embedded_skin.h"
#include "skin/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Each test runs with the current folder switched to a fresh temporary folder, so disk lookups by
// relative name see only the files the test itself wrote.
class SkinFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = QDir::currentPath();
    // Disk fallback resolves names against the current folder, so the switch must happen before
    // any ReadSkinFile call in the test body.
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  }
  void TearDown() override {
    // Restoring the folder and clearing the installed archive keep one test's state from reaching
    // the next test.
    QDir::setCurrent(previous_);
    ClearSkinArchive();
  }
  void WriteDiskFile(const QString& relative, const QByteArray& data) {
    const QString path = folder_.filePath(relative);
    // Creates parent folders such as "sub" first, so nested relative names like
    // "sub/only_on_disk.txt" can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  QTemporaryDir folder_;
  QString previous_;
};

// "pal.json" exists both in the archive and on disk, and the archive copy wins; archive lookups
// ignore case and accept backslashes.
TEST_F(SkinFilesTest, ArchiveFirstThenDiskThenNothing) {
  ASSERT_TRUE(SetSkinArchive(testing::MakeZip(
      {{"pal.json", "{\"from\":\"archive\"}", false}, {"language/en.xml", "<Res/>", true}})));
  WriteDiskFile("pal.json", "{\"from\":\"disk\"}");
  WriteDiskFile("sub/only_on_disk.txt", "disk bytes");

  EXPECT_EQ(ReadSkinFile("PAL.JSON"), "{\"from\":\"archive\"}");
  EXPECT_EQ(ReadSkinFile("Language\\EN.xml"), "<Res/>");
  // No archive entry has this name, so the read falls through to disk, which accepts both
  // separators.
  EXPECT_EQ(ReadSkinFile("sub\\only_on_disk.txt"), "disk bytes");
  EXPECT_EQ(ReadSkinFile("sub/only_on_disk.txt"), "disk bytes");
  EXPECT_TRUE(ReadSkinFile("missing.txt").isEmpty());
  EXPECT_TRUE(ReadSkinFile("sub").isEmpty());  // a folder is no file
  EXPECT_TRUE(ReadSkinFile("").isEmpty());
}

TEST_F(SkinFilesTest, WithoutArchiveEveryReadFallsBackToDisk) {
  // Bytes that are not a ZIP are refused, and no archive stays installed, so every read below goes
  // to disk.
  EXPECT_FALSE(SetSkinArchive("not a zip"));
  EXPECT_FALSE(HasSkinArchive());
  WriteDiskFile("pal.json", "disk");
  EXPECT_EQ(ReadSkinFile("pal.json"), "disk");
  // Empty because neither an archive nor a disk file provides this name.
  EXPECT_TRUE(ReadSkinFile("PalWorldSettings1.ini").isEmpty());
}

TEST_F(SkinFilesTest, EmbeddedArchiveHoldsTheShippedFiles) {
  ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive()));
  for (const char* name :
       {"language/en.xml", "language/zh-cn.xml", "pal.json", "PalWorldSettings1.ini",
        "PalWorldSettings2.ini", "PalWorldSettings3.ini"}) {
    EXPECT_FALSE(ReadSkinFile(name).isEmpty()) << name;
  }
  // Only the listed names are expected; near misses and source-tree files read as empty.
  EXPECT_TRUE(ReadSkinFile("PalWorldSettings.ini").isEmpty());
  EXPECT_TRUE(ReadSkinFile("CMakeLists.txt").isEmpty());
  EXPECT_TRUE(ReadSkinFile(".gitattributes").isEmpty());
}

}  // namespace
}  // namespace quillet
