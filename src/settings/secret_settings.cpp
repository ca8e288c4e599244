/*
 * Masks the two password settings for display: a set password becomes kHiddenSettingValue, while
 * an empty one stays as written.
 */
#include "settings/secret_settings.h"

#include "settings/world_option_list.h"

namespace quillet {

bool IsSecretSetting(const QString& key) {
  return key == QLatin1String("AdminPassword") || key == QLatin1String("ServerPassword");
}

QString ShownSettingValue(const QString& key, const QString& value) {
  // Two double quotes with nothing between them count as no password, so they show as they are.
  if (!IsSecretSetting(key) || value.isEmpty() || value == QLatin1String("\"\"")) return value;
  return QString::fromLatin1(kHiddenSettingValue);
}

WorldOptionList ShownOptionList(const WorldOptionList& list) {
  WorldOptionList shown;
  for (const WorldOption& option : list.options())
    shown.Append({option.key, ShownSettingValue(option.key, option.value)});
  return shown;
}

}  // namespace quillet
