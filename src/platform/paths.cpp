// The program's folders that are found the same way on every system.
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace quillet {

QString ModuleDirectory() {
  // The lambda runs only on the first call, and C++ makes that static initialisation thread-safe,
  // so every later call returns the same folder.
  static const QString directory = [] {
    const QString path = ExecutablePath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
  }();
  return directory;
}

QString ModuleFileName() {
  // When the path cannot be read this falls back to "quillet", so callers get a name rather than
  // an empty string.
  static const QString name = [] {
    const QString path = ExecutablePath();
    return path.isEmpty() ? QStringLiteral("quillet") : QFileInfo(path).fileName();
  }();
  return name;
}

QString PrivateWorkFolder(QString* error) {
  // The path is computed first and then made private; on failure the caller gets an empty string,
  // with `error` filled by EnsurePrivateFolder.
  const QString folder = PrivateWorkFolderPath();
  return EnsurePrivateFolder(folder, error) ? folder : QString();
}

void EnsureIcuDataFile(const QString& module_directory) {
  if (module_directory.isEmpty()) {
    std::fputs("获取进程路径失败 error: 2\n", stderr);
    return;
  }
  const QString beside = QDir(module_directory).filePath(QStringLiteral("icudtl.dat"));
  // A file already beside the executable is kept as it is; the copy runs only when the file is
  // missing here and present one folder up.
  if (QFileInfo::exists(beside)) return;
  const QString above = QDir(module_directory).filePath(QStringLiteral("../icudtl.dat"));
  if (!QFileInfo::exists(above)) return;
  // Whatever is at that name is removed first, such as a dangling link that exists() reports as
  // missing, because QFile::copy does not overwrite an existing entry.
  QFile::remove(beside);
  QFile source(above);
  if (!source.copy(beside)) {
    const QByteArray text = "文件操作发生异常: " + source.errorString().toUtf8() + '\n';
    std::fputs(text.constData(), stderr);
  }
}

}  // namespace quillet
