#include "platform/owner_only_file.h"

#include "platform/folder_sync.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace quillet {
namespace {

constexpr QFileDevice::Permissions kOwnerReadWrite = QFileDevice::ReadOwner |
                                                     QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kOwnerFolder =
    kOwnerReadWrite | QFileDevice::ExeOwner | QFileDevice::ExeUser;

}  // namespace

bool EnsureOwnerOnlyFolder(const QString& folder, QString* error) {
  const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
  if (QFileInfo(absolute).isDir()) return true;
  // Walk down from the deepest folder that exists, creating each missing one with its mode set
  // at creation (no moment in which it is open to others).
  QStringList missing;
  QString existing = absolute;
  while (!QFileInfo(existing).isDir()) {
    const QFileInfo info(existing);
    if (info.exists() || info.isSymLink()) {
      *error = QStringLiteral("%1 is in the way of the folder %2").arg(existing, absolute);
      return false;
    }
    missing.prepend(info.fileName());
    const QString parent = info.absolutePath();
    if (parent == existing) break;
    existing = parent;
  }
  QDir dir(existing);
  for (const QString& name : missing) {
    if (!dir.mkdir(name, kOwnerFolder) && !dir.exists(name)) {
      *error = QStringLiteral("the folder %1 cannot be created").arg(dir.filePath(name));
      return false;
    }
    dir.cd(name);
  }
  return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, FileModeRule rule,
                         QString* error) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!EnsureOwnerOnlyFolder(folder, error)) return false;
  // The folder of an owner-only file (the state folder of the local settings file) may already
  // exist with a wider mode (the log made it first): it is narrowed to 0700, and a link or a
  // folder of another user is refused.
  if (rule == FileModeRule::kOwnerOnly && !EnsurePrivateFolder(folder, error)) return false;
  const bool replacing = QFileInfo::exists(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  // Set on the temporary file before any byte is in it; the rename keeps it.
  if ((rule == FileModeRule::kOwnerOnly || !replacing) && !file.setPermissions(kOwnerReadWrite)) {
    *error = QStringLiteral("its mode cannot be set to owner-only");
    file.cancelWriting();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  // The file's bytes are flushed to the disk before the rename (QSaveFile::commit); the folder
  // after it, so that the new name survives a power loss.
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace quillet
