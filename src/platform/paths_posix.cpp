// Linux: the XDG state and cache folders, the runtime folder, and private folders made 0700.
#include "platform/paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

// canonicalFilePath resolves the /proc link to the real file and yields an empty string when it
// cannot be resolved.
QString ExecutablePath() {
  // Works before and without an application object.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString StateDirectory() {
  // An unset or empty XDG_STATE_HOME falls back to ~/.local/state.
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/state");
  return QDir(base).filePath(QStringLiteral("quillet"));
}

QString RuntimeDirectory() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // An unset or relative value is passed over without a warning; only an absolute one is checked,
  // and it is warned about when it fails.
  if (QDir::isAbsolutePath(runtime)) {
    // stat follows a link. The folder must be a directory owned by the effective user with no
    // group or other bits: 0700 passes, 0755 fails.
    struct stat meta {};
    // Used as it is, never narrowed: the session manager owns it.
    if (::stat(QFile::encodeName(runtime).constData(), &meta) == 0 && S_ISDIR(meta.st_mode) &&
        meta.st_uid == ::geteuid() && (meta.st_mode & 077) == 0)
      return runtime;
    qWarning().noquote() << "XDG_RUNTIME_DIR" << runtime
                         << "is not a folder only this user can enter; not used";
  }
  // The fallback is the state folder's "run", created 0700 or narrowed to it by
  // EnsurePrivateFolder.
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
  // Missing parents are made with Qt's default mode; only the last component is created 0700.
  if (!info.dir().exists() && !QDir().mkpath(info.absolutePath()))
    return fail(QStringLiteral("its parent folder cannot be made"));
  const QByteArray native = QFile::encodeName(path);
  // mkdir with 0700 makes the folder private from its creation, since the umask can only narrow
  // it. EEXIST lets an existing entry go on to the checks below.
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat meta {};
  // lstat rather than stat, so a link at this name is seen as a link and refused instead of being
  // followed.
  if (::lstat(native.constData(), &meta) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  if (S_ISLNK(meta.st_mode)) return fail(QStringLiteral("is a link"));
  if (!S_ISDIR(meta.st_mode)) return fail(QStringLiteral("is not a folder"));
  if (meta.st_uid != ::geteuid()) return fail(QStringLiteral("belongs to another user"));
  // Only a folder already owned by this user reaches this point; any group or other bit (mode &
  // 077) leads to a chmod to 0700.
  if ((meta.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
    return fail(QString::fromLocal8Bit(std::strerror(errno)));
  return true;
}

QString PrivateWorkFolderPath() {
  // Not the runtime folder: that is a RAM-backed file system with a small cap, and the archive is
  // as large as the world.
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  // An unset or relative XDG_CACHE_HOME falls back to ~/.cache.
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.cache");
  return QDir(base).filePath(QStringLiteral("quillet"));
}

QString LocalLowDirectory() {
  // Computed and created once. A failed mkpath is not reported, and the path is returned either
  // way.
  static const QString directory = [] {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString path = QDir(cache).filePath(QStringLiteral("LocalLow"));
    QDir().mkpath(path);
    return path;
  }();
  return directory;
}

QString GameSaveGamesFolder() { return QString(); }

}  // namespace quillet
