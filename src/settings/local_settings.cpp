#include "settings/local_settings.h"

#include "settings/ini_file.h"
#include "settings/world_option_list.h"
#include "skin/skin_files.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace quillet {
namespace {

QMutex& NameLock() {
  static QMutex lock;
  return lock;
}

QString& FileName() {
  static QString name = QString::fromLatin1(kDefaultLocalSettingsFileName);
  return name;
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
  if (folder.isEmpty() || folder.contains(QLatin1Char('\''))) return file_name;
  return QDir(folder).filePath(file_name);
}

QString LocalSettingsPath() {
  return LocalSettingsPathIn(QDir::tempPath(), LocalSettingsFileName());
}

bool FillWorldOptionList(WorldOptionList* list, const QString& local_path) {
  if (list->LoadFromFile(local_path)) return true;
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

}  // namespace quillet
