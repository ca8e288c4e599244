// The log file: records with severity, file and line; appended across starts; rotated at its cap;
// a fallback folder when the preferred one is not writable.
#include "base/logging.h"
#include "support/file_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillet {
namespace {

using test::ReadAll;

mode_t ModeOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TEST(Logging, RecordsCarrySeverityFileAndLineAndAppendAcrossStarts) {
  QTemporaryDir dir;
  const QString path = dir.filePath("uitool.log");
  ASSERT_EQ(InitLogging(path, QString()), path);
  qInfo() << "first run";
  const int warning_line = __LINE__ + 1;
  qWarning() << "a warning";
  qCritical() << "an error";
  ShutdownLogging();

  ASSERT_EQ(InitLogging(path, QString()), path);
  qInfo() << "second run";
  ShutdownLogging();

  const QByteArray text = ReadAll(path);
  EXPECT_TRUE(text.contains(":INFO:logging_test.cpp("));
  EXPECT_TRUE(text.contains(":WARNING:logging_test.cpp(" + QByteArray::number(warning_line) +
                            ")] a warning"));
  EXPECT_TRUE(text.contains(":ERROR:logging_test.cpp("));
  EXPECT_LT(text.indexOf("first run"), text.indexOf("second run"));
  EXPECT_EQ(text.count('\n'), 4);
}

TEST(Logging, RotatesOneOldFileAtTheCap) {
  QTemporaryDir dir;
  const QString path = dir.filePath("uitool.log");
  const qint64 cap = 4096;
  ASSERT_EQ(InitLogging(path, QString(), cap), path);
  for (int i = 0; i < 200; ++i) qInfo() << "record number" << i << QString(40, 'x');
  ShutdownLogging();

  EXPECT_LE(QFileInfo(path).size(), cap);
  EXPECT_GT(QFileInfo(path).size(), 0);
  EXPECT_TRUE(QFileInfo::exists(path + ".1"));
  EXPECT_LE(QFileInfo(path + ".1").size(), cap);
  EXPECT_FALSE(QFileInfo::exists(path + ".2"));
  EXPECT_TRUE(ReadAll(path).contains("record number 199"));
  // The log made anew after the rotation is owner-only like the first one.
  for (const QString& log : {path, path + ".1"}) EXPECT_EQ(ModeOf(log), 0600u) << log.toStdString();
}

TEST(Logging, UnwritableFolderFallsBackToTheStateFolder) {
  QTemporaryDir dir;
  // A folder path that runs through a plain file cannot be written, whoever runs the test.
  QFile blocker(dir.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString preferred = dir.filePath("not-a-folder/uitool.log");
  const QString fallback = dir.filePath("state");

  const QString in_use = InitLogging(preferred, fallback);
  qWarning() << "still logging";
  ShutdownLogging();
  EXPECT_EQ(in_use, fallback + "/uitool.log");
  EXPECT_TRUE(ReadAll(in_use).contains("still logging"));
  EXPECT_TRUE(ReadAll(in_use).contains("is not writable"));
}

}  // namespace
}  // namespace quillet
