#include "settings/config_text.h"

#include "settings/catalogue.h"
#include "settings/ini_file.h"
#include "settings/local_settings.h"
#include "settings/range_check.h"
#include "skin/skin_files.h"

#include <QFileInfo>

namespace quillet {
namespace {

QString Quoted(QString text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

QString PresetFileName(SettingsMode mode) {
  return QStringLiteral("PalWorldSettings%1.ini").arg(static_cast<int>(mode) + 1);
}

QByteArray ReadPresetText(SettingsMode mode) {
  if (mode == SettingsMode::kCustom) return QByteArray();
  return ReadSkinFile(PresetFileName(mode));
}

std::optional<QString> UntouchedRowValue(const EditItemModel& item) {
  switch (item.type) {
    case kEditText:
      if (!item.is_string) return item.default_value;
      return Quoted(QString(item.default_value).remove(QLatin1Char('"')));
    case kEditSwitch:
      return item.default_value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("True")
                 : QStringLiteral("False");
    case kEditDropDown: {
      std::optional<QString> selected;
      for (const EditDropItem& choice : item.drop_values)
        if (choice.value == item.default_value) selected = choice.value;
      return selected;
    }
    default:
      return std::nullopt;
  }
}

void ApplyUntouchedForm(const QList<EditItemModel>& catalogue_items, WorldOptionList* list) {
  // All rows take their current values before any row is written, as the form is built first.
  QList<WorldOption> rows;
  for (EditItemModel item : catalogue_items) {
    const QString current = list->FindValue(item.key);
    if (!current.isEmpty()) item.default_value = current;
    if (const std::optional<QString> value = UntouchedRowValue(item))
      rows.append({item.key, *value});
  }
  for (const WorldOption& row : rows) list->SetValue(row);
}

bool ResolveOverride(const QList<EditItemModel>& catalogue_items, const QString& assignment,
                     WorldOption* option, QString* error) {
  const qsizetype equals = assignment.indexOf(QLatin1Char('='));
  if (equals <= 0) {
    *error = QStringLiteral("\"%1\" is not KEY=VALUE").arg(assignment);
    return false;
  }
  const QString key = assignment.left(equals);
  const QString text = assignment.mid(equals + 1);
  const EditItemModel* item = FindCatalogueItem(catalogue_items, key);
  if (!item) {
    *error = QStringLiteral("Unknown setting \"%1\"").arg(key);
    return false;
  }
  if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
    *error = QStringLiteral("The value of %1 must be one line").arg(key);
    return false;
  }
  option->key = key;
  switch (item->type) {
    case kEditText:
      if (!IsWithinAllowedRange(item->allowed_range, text)) {
        *error = QStringLiteral("The value \"%1\" of %2 is outside its range %3")
                     .arg(text, key, item->allowed_range);
        return false;
      }
      option->value = item->is_string ? Quoted(text) : text;
      return true;
    case kEditSwitch:
      if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        option->value = QStringLiteral("True");
      } else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        option->value = QStringLiteral("False");
      } else {
        *error = QStringLiteral("%1 is a switch: give True or False").arg(key);
        return false;
      }
      return true;
    case kEditDropDown: {
      QStringList choices;
      for (const EditDropItem& choice : item->drop_values) {
        if (choice.value == text) {
          option->value = text;
          return true;
        }
        choices.append(choice.value);
      }
      *error = QStringLiteral("The value \"%1\" of %2 is not one of: %3")
                   .arg(text, key, choices.join(QStringLiteral(", ")));
      return false;
    }
    default:
      *error = QStringLiteral("%1 cannot be set").arg(key);
      return false;
  }
}

CustomSaveResult PrepareCustomSave(const QList<EditItemModel>& catalogue_items,
                                   const QString& local_path, const QStringList& assignments,
                                   bool write_local_file) {
  CustomSaveResult result;
  QList<WorldOption> overrides;
  for (const QString& assignment : assignments) {
    WorldOption option;
    if (!ResolveOverride(catalogue_items, assignment, &option, &result.error)) return result;
    overrides.append(option);
  }
  WorldOptionList& list = result.list;
  FillWorldOptionList(&list, local_path);
  ApplyUntouchedForm(catalogue_items, &list);
  for (const WorldOption& option : overrides) list.SetValue(option);
  if (write_local_file) result.file_written = list.SaveToFile(local_path);
  result.settings_text = list.ToSettingsText();
  result.ok = true;
  return result;
}

int ImportSettingsFile(const QString& source_path, const QString& local_path, QString* error) {
  if (!QFileInfo(source_path).isFile()) {
    *error = QStringLiteral("%1 is not a readable file").arg(source_path);
    return -1;
  }
  IniFile source;
  QString option_list;
  if (!source.Load(source_path)) {
    *error = QStringLiteral("%1 cannot be read").arg(source_path);
    return -1;
  }
  if (!source.Value(QString::fromLatin1(kWorldSettingsSection),
                    QString::fromLatin1(kOptionSettingsKey), &option_list)) {
    *error = QStringLiteral("%1 has no OptionSettings in [%2]")
                 .arg(source_path, QString::fromLatin1(kWorldSettingsSection));
    return -1;
  }
  WorldOptionList list;
  list.ParseOptionList(option_list);
  if (list.isEmpty()) {
    *error = QStringLiteral("The OptionSettings of %1 hold no KEY=VALUE pairs").arg(source_path);
    return -1;
  }
  if (!list.SaveToFile(local_path)) {
    *error = QStringLiteral("The local settings file %1 cannot be written").arg(local_path);
    return -1;
  }
  return static_cast<int>(list.options().size());
}

}  // namespace quillet
