#include "settings/settings_file_exchange.h"

#include "settings/ini_file.h"
#include "settings/owner_only_file.h"

#include <QFile>
#include <QFileInfo>

namespace quillet {
namespace {

// A settings file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

}  // namespace

SettingsFileRead ReadSettingsFile(const QString& path) {
  SettingsFileRead read;
  const QFileInfo info(path);
  if (!info.isFile()) {
    read.error = QStringLiteral("%1 is not a readable file").arg(path);
    return read;
  }
  if (info.size() > kMaxSettingsFileBytes) {
    read.error = QStringLiteral("%1 is too large for a settings file").arg(path);
    return read;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    read.error = QStringLiteral("%1 cannot be read").arg(path);
    return read;
  }
  IniFile ini;
  ini.LoadText(file.read(kMaxSettingsFileBytes + 1));
  QString option_list;
  if (!ini.Value(QString::fromLatin1(kWorldSettingsSection),
                 QString::fromLatin1(kOptionSettingsKey), &option_list)) {
    read.error = QStringLiteral("%1 has no OptionSettings in [%2]")
                     .arg(path, QString::fromLatin1(kWorldSettingsSection));
    return read;
  }
  read.list.ParseOptionList(option_list);
  if (read.list.isEmpty()) {
    read.error = QStringLiteral("The OptionSettings of %1 hold no KEY=VALUE pairs").arg(path);
    return read;
  }
  read.ok = true;
  return read;
}

QByteArray SettingsFileText(const WorldOptionList& list) {
  return QByteArray("[") + kWorldSettingsSection + "]\r\n" + kOptionSettingsKey + '=' +
         list.ToOptionListText().toUtf8() + "\r\n";
}

bool WriteSettingsFile(const WorldOptionList& list, const QString& path, QString* error) {
  QString why;
  if (WriteFileAtomically(path, SettingsFileText(list), FileModeRule::kOwnerOnlyWhenNew, &why))
    return true;
  *error = QStringLiteral("%1 cannot be written: %2").arg(path, why);
  return false;
}

}  // namespace quillet
