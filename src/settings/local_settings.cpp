#include "settings/local_settings.h"

#include "platform/paths.h"
#include "platform/regular_file.h"
#include "settings/ini_file.h"
#include "settings/world_option_list.h"
#include "skin/skin_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace quillet {
namespace {

// A settings file is a few kilobytes; a larger file in the old place is not ours.
constexpr qsizetype kMaxOldFileBytes = 1024 * 1024;

QMutex& NameLock() {
  static QMutex lock;
  return lock;
}

QString& FileName() {
  static QString name = QString::fromLatin1(kDefaultLocalSettingsFileName);
  return name;
}

// The bytes of the file at `path` when it is a regular file, not a link, owned by this user and
// writable by no one else; anything another user could have planted or changed is not read.
bool ReadOwnFile(const QString& path, QByteArray* bytes) {
  RegularFile file;
  if (!file.Open(path)) return false;
  const RegularFileInfo& info = file.info();
  if (!info.owned_by_user || info.others_can_write || info.size > kMaxOldFileBytes) return false;
  bytes->resize(info.size);
  qsizetype done = 0;
  while (done < bytes->size()) {
    const qint64 got = file.Read(bytes->data() + done, bytes->size() - done);
    if (got <= 0) break;
    done += got;
  }
  bytes->truncate(done);
  return true;
}

bool LoadFromOldFile(WorldOptionList* list, const QString& old_path) {
  QByteArray bytes;
  if (old_path.isEmpty() || !ReadOwnFile(old_path, &bytes)) return false;
  IniFile ini;
  ini.LoadText(bytes);
  QString option_list;
  if (!ini.Value(QString::fromLatin1(kWorldSettingsSection),
                 QString::fromLatin1(kOptionSettingsKey), &option_list))
    return false;
  return list->ParseOptionList(option_list);
}

}  // namespace

void SetLocalSettingsFileName(const QString& name) {
  QMutexLocker locker(&NameLock());
  FileName() = name;
}

QString LocalSettingsFileName() {
  QMutexLocker locker(&NameLock());
  return FileName();
}

QString LocalSettingsPathIn(const QString& folder, const QString& file_name) {
  if (folder.isEmpty()) return file_name;
  return QDir(folder).filePath(file_name);
}

QString LocalSettingsPath() {
  return LocalSettingsPathIn(StateDirectory(), LocalSettingsFileName());
}

QString OldLocalSettingsPath() { return QDir(QDir::tempPath()).filePath(LocalSettingsFileName()); }

bool FillWorldOptionList(WorldOptionList* list, const QString& local_path,
                         const QString& old_path) {
  if (list->LoadFromFile(local_path)) return true;
  // Until the first save in the new place, an earlier version's file keeps the owner's values.
  if (!QFileInfo::exists(local_path) && !QFileInfo(local_path).isSymLink() &&
      LoadFromOldFile(list, old_path))
    return true;
  const QByteArray fallback = ReadSkinFile(QString::fromLatin1(kFallbackSettingsFileName));
  if (fallback.isEmpty()) return false;
  IniFile ini;
  ini.LoadText(fallback);
  QString option_list;
  if (ini.Value(QString::fromLatin1(kWorldSettingsSection), QString::fromLatin1(kOptionSettingsKey),
                &option_list))
    return list->ParseOptionList(option_list);
  return list->ParseOptionList(QString::fromUtf8(fallback));
}

bool FillWorldOptionList(WorldOptionList* list, const QString& local_path) {
  return FillWorldOptionList(
      list, local_path, local_path == LocalSettingsPath() ? OldLocalSettingsPath() : QString());
}

}  // namespace quillet
