// An installed program (a "bin" folder beside share/applications/<desktop id>.desktop, or the
// Windows installer's folder with its uninstaller) logs to the state folder even where its own
// folder is writable; a build or portable copy logs beside itself.
#include "base/install_layout.h"
#include "base/logging.h"
#include "base/product_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Makes `relative` (a folder) under `root`, and the desktop entry at `entry` when given.
QString MakeTree(const QTemporaryDir& root, const QString& relative, const QString& entry) {
  const QString folder = root.filePath(relative);
  EXPECT_TRUE(QDir().mkpath(folder));
  if (!entry.isEmpty()) {
    const QString path = root.filePath(entry);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  }
  return folder;
}

TEST(InstallLayout, ABinFolderBesideTheDesktopEntryOrTheWindowsInstallersFolderIsInstalled) {
  const QString entry = QStringLiteral("share/applications/%1.desktop").arg(DesktopEntryId());
  const QString uninstaller = QString::fromLatin1(kWindowsUninstallerName);
  struct Case {
    const char* name;
    QString folder;
    QString entry;
    bool installed;
  };
  const Case cases[] = {
      {"usr/bin with the entry", "usr/bin", "usr/" + entry, true},
      {"bin with the entry", "bin", entry, true},
      {"usr/bin without the entry", "usr/bin", QString(), false},
      {"another product's entry", "usr/bin", "usr/share/applications/org.example.Other.desktop",
       false},
      {"a build folder", "build/dev", "build/share/applications/x.desktop", false},
      {"not named bin", "usr/libexec", "usr/" + entry, false},
      {"the Windows installer's folder", "Programs/quillet", "Programs/quillet/" + uninstaller,
       true},
      {"a portable folder (the Windows zip)", "quillet-2.13.0", QString(), false},
      {"an uninstaller one folder up", "Programs/quillet/bin", "Programs/quillet/" + uninstaller,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QString folder = MakeTree(root, c.folder, c.entry);
    EXPECT_EQ(IsInstalledProgramFolder(folder), c.installed);
  }
  QTemporaryDir root;
  const QString entry_folder = root.filePath(QStringLiteral("usr/") + entry);
  ASSERT_TRUE(QDir().mkpath(entry_folder));  // a folder of that name is no desktop entry
  EXPECT_FALSE(IsInstalledProgramFolder(MakeTree(root, "usr/bin", QString())));
  const QString program_folder = MakeTree(root, "Programs/quillet", QString());
  ASSERT_TRUE(QDir(program_folder).mkdir(uninstaller));  // nor is a folder an uninstaller
  EXPECT_FALSE(IsInstalledProgramFolder(program_folder));
}

TEST(InstallLayout, AnInstalledProgramLogsToTheFallbackFolderEvenWhereItsFolderIsWritable) {
  QTemporaryDir root;
  const QString bin = MakeTree(
      root, "usr/bin", QStringLiteral("usr/share/applications/%1.desktop").arg(DesktopEntryId()));
  const QString state = root.filePath(QStringLiteral("state"));
  const QString beside = QDir(bin).filePath(QStringLiteral("uitool.log"));
  ASSERT_TRUE(QFileInfo(bin).isWritable());

  EXPECT_EQ(InitLogging(beside, state), QDir(state).filePath(QStringLiteral("uitool.log")));
  qInfo() << "installed record";
  ShutdownLogging();
  EXPECT_FALSE(QFile::exists(beside));
  QFile log(QDir(state).filePath(QStringLiteral("uitool.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_TRUE(text.contains("installed record"));
  EXPECT_TRUE(text.contains("Installed program; logging to")) << text.constData();

  // The same folder without the entry is a portable copy: the log stays beside the program.
  ASSERT_TRUE(QFile::remove(
      root.filePath(QStringLiteral("usr/share/applications/%1.desktop").arg(DesktopEntryId()))));
  EXPECT_EQ(InitLogging(beside, state), beside);
  ShutdownLogging();
  EXPECT_TRUE(QFile::exists(beside));
}

}  // namespace
}  // namespace quillet
