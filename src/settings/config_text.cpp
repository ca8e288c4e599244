/*
 * Builds what a settings save sends and decides whether it may be sent. A preset save reads a skin
 * file's bytes. A Custom save runs through PrepareCustomSave: it resolves each KEY=VALUE override
 * with the form's rules, fills the option list from the local file, and refuses a stored value the
 * form would refuse. It then writes every untouched row with ApplyUntouchedForm and the overrides
 * after them, so an override wins over its row's value. CheckSendableSettingsText decides for
 * either kind of text whether it holds any settings.
 */
#include "settings/config_text.h"

#include "settings/catalogue.h"
#include "settings/form_rules.h"
#include "settings/local_settings.h"
#include "skin/skin_files.h"

#include <QStringList>

#include <algorithm>

namespace quillet {

QString PresetFileName(SettingsMode mode) {
  // The mode's number plus one: kNormal (0) gives PalWorldSettings1.ini and kHard (2) gives
  // PalWorldSettings3.ini.
  return QStringLiteral("PalWorldSettings%1.ini").arg(static_cast<int>(mode) + 1);
}

QByteArray ReadPresetText(SettingsMode mode) {
  // Custom has no preset file, and returning early keeps it from asking for a fourth one.
  if (mode == SettingsMode::kCustom) return QByteArray();
  return ReadSkinFile(PresetFileName(mode));
}

bool CheckSendableSettingsText(const QString& settings_text, QString* error) {
  if (settings_text.trimmed().isEmpty()) {
    *error = QStringLiteral("The settings text is empty");
    return false;
  }
  const QString key = QString::fromLatin1(kOptionSettingsKey) + QLatin1Char('=');
  // Splitting on line feeds and trimming each line also drops a trailing carriage return, so CRLF
  // texts match. A matching line whose list parses empty does not end the search, because a later
  // one may still hold pairs.
  for (QStringView line : QStringView(settings_text).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (!line.startsWith(key)) continue;
    WorldOptionList list;
    list.ParseOptionList(line.mid(key.size()).toString());
    if (!list.isEmpty()) return true;
  }
  *error = QStringLiteral("The settings text holds no settings");
  return false;
}

std::optional<QString> UntouchedRowValue(const EditItemModel& item) {
  switch (item.type) {
    case kEditText:
      // A string value loses its quotes for display and is quoted again, so a stored a"b is
      // written as "ab". Nothing is checked here, because PrepareCustomSave refuses invalid stored
      // values before this runs.
      return TextRowValue(item, RowDisplayText(item, item.value));
    case kEditSwitch:
      // Any value other than true in some letter case, such as yes, writes False.
      return SwitchRowValue(IsSwitchOnValue(item.value));
    case kEditDropDown: {
      const int index = DropDownChoiceIndex(item, item.value);
      if (index < 0) return std::nullopt;
      return item.drop_values[index].value;
    }
    case kEditCheckSet:
      // Kept as written (the order of its names included) while it is a valid set.
      if (!IsCheckSetValue(item, item.value)) return std::nullopt;
      return item.value;
    default:
      return std::nullopt;
  }
}

bool WritesSetting(const EditItemModel& item, const WorldOptionList& list, bool set_by_owner) {
  // For example, an only_when_set item that the list lacks and the owner did not set is skipped;
  // an item without only_when_set is always written.
  return !item.only_when_set || set_by_owner || list.Contains(item.key);
}

void ApplyUntouchedForm(const QList<EditItemModel>& catalogue_items, WorldOptionList* list) {
  // All rows take their current values before any row is written, as the form is built first.
  QList<WorldOption> rows;
  // Each item is a copy, so the current value can replace item.value without touching the
  // catalogue.
  for (EditItemModel item : catalogue_items) {
    if (!WritesSetting(item, *list, /*set_by_owner=*/false)) continue;
    const QString current = list->FindValue(item.key);
    if (!current.isEmpty()) item.value = current;
    if (const std::optional<QString> value = UntouchedRowValue(item))
      rows.append({item.key, *value});
  }
  for (const WorldOption& row : rows) list->SetValue(row);
}

bool ResolveOverride(const QList<EditItemModel>& catalogue_items, const QString& assignment,
                     WorldOption* option, QString* error) {
  const qsizetype equals = assignment.indexOf(QLatin1Char('='));
  // A missing '=' (-1) and an empty key (0) are both refused. The value is everything after the
  // first '=', so a=b=c gives key a and value b=c.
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
  option->key = key;
  switch (item->type) {
    case kEditText: {
      // Exactly what the form's text row accepts.
      const RowTextProblem problem = CheckRowText(*item, text);
      if (problem != RowTextProblem::kNone) {
        *error = RowTextProblemText(*item, text, problem);
        return false;
      }
      option->value = TextRowValue(*item, text);
      return true;
    }
    case kEditSwitch:
      // The form's switch writes only these two values.
      if (!IsSwitchValue(text)) {
        *error = QStringLiteral("%1 is a switch: give True or False").arg(key);
        return false;
      }
      option->value = SwitchRowValue(IsSwitchOnValue(text));
      return true;
    case kEditDropDown: {
      const int index = DropDownChoiceIndex(*item, text);
      if (index >= 0) {
        option->value = item->drop_values[index].value;
        return true;
      }
      QStringList choices;
      for (const EditDropItem& choice : item->drop_values) choices.append(choice.value);
      *error = QStringLiteral("The value \"%1\" of %2 is not one of: %3")
                   .arg(text, key, choices.join(QStringLiteral(", ")));
      return false;
    }
    case kEditCheckSet: {
      // "(Steam,PS5)" or "Steam,PS5"; written in the catalogue's order.
      const bool bare = !text.startsWith(QLatin1Char('('));
      // A bare list is wrapped first, so Steam,PS5 becomes (Steam,PS5); the empty set () is
      // refused, as it is in the form.
      const QString listed = bare ? QLatin1Char('(') + text + QLatin1Char(')') : text;
      QStringList checked;
      if (!IsCheckSetValue(*item, listed) || !ParseCheckSet(*item, listed, &checked)) {
        *error = StoredValueProblemText(*item, listed);
        return false;
      }
      // The set is rewritten in catalogue order, so (PS5,Steam) is sent as (Steam,PS5) when the
      // catalogue lists Steam first.
      option->value = CheckSetValue(*item, checked);
      return true;
    }
    default:
      *error = QStringLiteral("%1 cannot be set").arg(key);
      return false;
  }
}

CustomSaveResult PrepareCustomSave(const QList<EditItemModel>& catalogue_items,
                                   const QString& local_path, const QStringList& assignments) {
  CustomSaveResult result;
  QList<WorldOption> overrides;
  for (const QString& assignment : assignments) {
    WorldOption option;
    // Every override is resolved before the local file is read, so one bad assignment refuses the
    // save with its message and an empty list.
    if (!ResolveOverride(catalogue_items, assignment, &option, &result.error)) return result;
    overrides.append(option);
  }
  WorldOptionList& list = result.list;
  FillWorldOptionList(&list, local_path);
  // A stored value the form's row would refuse (a red row, Save off) is refused here too, unless
  // an override replaces it.
  for (const EditItemModel& item : catalogue_items) {
    const bool replaced = std::any_of(overrides.cbegin(), overrides.cend(),
                                      [&item](const WorldOption& o) { return o.key == item.key; });
    if (replaced) continue;
    if (!WritesSetting(item, list, /*set_by_owner=*/false)) continue;  // not written at all
    const QString held = list.FindValue(item.key);
    // An empty stored value counts as absent, so the catalogue default is checked instead.
    const QString current = held.isEmpty() ? item.value : held;
    if (!IsStoredValueAccepted(item, current)) {
      result.list = WorldOptionList();
      result.error = QStringLiteral(
                         "%1 (the current value is refused as the window refuses it; "
                         "fix it with --set %2=VALUE)")
                         .arg(StoredValueProblemText(item, current), item.key);
      return result;
    }
  }
  // Untouched rows are written first and overrides last, so each override replaces the value its
  // row just wrote.
  ApplyUntouchedForm(catalogue_items, &list);
  for (const WorldOption& option : overrides) list.SetValue(option);
  result.settings_text = list.ToSettingsText();
  result.ok = true;
  return result;
}

}  // namespace quillet
