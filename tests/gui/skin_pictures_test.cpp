// The style sheet's pictures as files: in a private folder of the user's cache folder, each holding
// the skin's bytes, and nothing in the shared temporary folder.
#include "gui/toolkit/skin_images.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillet {
namespace {

TEST(SkinPictures, LiveInAPrivateCacheFolderAndNeverInTheTempFolder) {
  // The embedded archive is set first, so that SkinStyleSheet and ReadSkinFile both read the same
  // skin's files.
  SetSkinArchive(EmbeddedSkinArchive());
  const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  ASSERT_TRUE(QDir::isAbsolutePath(cache));
  const QString pictures = QDir(cache).filePath("quillet/skin-pictures");
  // The temp folder listing is taken before the sheet is built, so the final check can tell that
  // building it added nothing there.
  const QStringList temp_before =
      QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

  const QString sheet = SkinStyleSheet();
  EXPECT_FALSE(sheet.contains("url(skin:"));
  static const QRegularExpression skin_address(QStringLiteral("url\\(skin:([^)]+)\\)"));
  const QString source = QString::fromUtf8(ReadSkinFile("style.qss"));
  int files = 0;
  for (auto it = skin_address.globalMatch(source); it.hasNext();) {
    const QString name = it.next().captured(1);
    // Slashes in a skin name become underscores, so a name "a/b.png" is expected flat as pictures
    // + "/a_b.png".
    const QString path = pictures + "/" + QString(name).replace('/', '_');
    EXPECT_TRUE(sheet.contains("url(" + path + ")")) << path.toStdString();
    EXPECT_EQ(test::ReadAll(path), ReadSkinFile(name)) << path.toStdString();
    ++files;
  }
  // This stops a sheet with no skin addresses from passing with an empty loop.
  EXPECT_GT(files, 0);
  struct stat meta {};
  ASSERT_EQ(::stat(QFile::encodeName(pictures).constData(), &meta), 0);
  // The permission bits, masked to 0777, must be 0700, so only the owner can read, write or enter
  // the folder.
  EXPECT_EQ(meta.st_mode & 0777, 0700u);
  EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), temp_before);
}

}  // namespace
}  // namespace quillet
