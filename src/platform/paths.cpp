#include "platform/paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quillet {
namespace {

QString ExecutablePath() {
  // Works before and without an application object.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

QString ModuleDirectory() {
  static const QString directory = [] {
    const QString path = ExecutablePath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
  }();
  return directory;
}

QString ModuleFileName() {
  static const QString name = [] {
    const QString path = ExecutablePath();
    return path.isEmpty() ? QStringLiteral("quillet") : QFileInfo(path).fileName();
  }();
  return name;
}

QString LocalLowDirectory() {
  static const QString directory = [] {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString path = QDir(cache).filePath(QStringLiteral("LocalLow"));
    QDir().mkpath(path);
    return path;
  }();
  return directory;
}

QString StateDirectory() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/state");
  return QDir(base).filePath(QStringLiteral("quillet"));
}

QString RuntimeDirectory() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime)) {
    struct stat meta {};
    // Used as it is, never narrowed: the session manager owns it.
    if (::stat(QFile::encodeName(runtime).constData(), &meta) == 0 && S_ISDIR(meta.st_mode) &&
        meta.st_uid == ::geteuid() && (meta.st_mode & 077) == 0)
      return runtime;
    qWarning().noquote() << "XDG_RUNTIME_DIR" << runtime
                         << "is not a folder only this user can enter; not used";
  }
  const QString fallback = QDir(StateDirectory()).filePath(QStringLiteral("run"));
  QString error;
  if (EnsurePrivateFolder(fallback, &error)) return fallback;
  qWarning().noquote() << "No private folder for the instance lock:" << error;
  return QString();
}

bool EnsurePrivateFolder(const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = path + QStringLiteral(": ") + why;
    return false;
  };
  if (path.isEmpty()) return fail(QStringLiteral("no folder"));
  const QFileInfo info(path);
  if (!info.dir().exists() && !QDir().mkpath(info.absolutePath()))
    return fail(QStringLiteral("its parent folder cannot be made"));
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat meta {};
  if (::lstat(native.constData(), &meta) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISLNK(meta.st_mode)) return fail(QStringLiteral("is a link"));
  if (!S_ISDIR(meta.st_mode)) return fail(QStringLiteral("is not a folder"));
  if (meta.st_uid != ::geteuid()) return fail(QStringLiteral("belongs to another user"));
  if ((meta.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  return true;
}

QString PrivateWorkFolderPath() {
  // Not the runtime folder: that is a RAM-backed file system with a small cap, and the archive is
  // as large as the world.
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.cache");
  return QDir(base).filePath(QStringLiteral("quillet"));
}

QString PrivateWorkFolder(QString* error) {
  const QString folder = PrivateWorkFolderPath();
  return EnsurePrivateFolder(folder, error) ? folder : QString();
}

void EnsureIcuDataFile(const QString& module_directory) {
  if (module_directory.isEmpty()) {
    std::fputs("获取进程路径失败 error: 2\n", stderr);
    return;
  }
  const QString beside = QDir(module_directory).filePath(QStringLiteral("icudtl.dat"));
  if (QFileInfo::exists(beside)) return;
  const QString above = QDir(module_directory).filePath(QStringLiteral("../icudtl.dat"));
  if (!QFileInfo::exists(above)) return;
  QFile::remove(beside);
  QFile source(above);
  if (!source.copy(beside)) {
    const QByteArray text = "文件操作发生异常: " + source.errorString().toUtf8() + '\n';
    std::fputs(text.constData(), stderr);
  }
}

}  // namespace quillet
