/*
 * Turns stored setting values into the text the owner sees. ShownFormValue chooses by the row's
 * type, and numeric text and range bounds go through TrimmedNumberText.
 */
#include "settings/shown_value.h"

#include "settings/form_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillet {

QString TrimmedNumberText(const QString& text) {
  // Digits are required on both sides of the point, so "30", "30.", ".5" and "1e3" come back
  // unchanged; "-2.500" gives "-2.5".
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+\\.[0-9]+$"));
  if (!decimal.match(text).hasMatch()) return text;
  QString shown = text;
  while (shown.endsWith(QLatin1Char('0'))) shown.chop(1);
  if (shown.endsWith(QLatin1Char('.'))) shown.chop(1);
  return shown;
}

QString ShownRangeText(const QString& allowed_range) {
  // Splits at every hyphen, so a negative bound such as "-1.0-5.0" gives three parts and is shown
  // unchanged.
  const QStringList bounds = allowed_range.split(QLatin1Char('-'));
  if (bounds.size() != 2 || bounds[0].trimmed().isEmpty() || bounds[1].trimmed().isEmpty())
    return allowed_range;
  return TrimmedNumberText(bounds[0].trimmed()) + QStringLiteral(" \u2013 ") +
         TrimmedNumberText(bounds[1].trimmed());
}

QString ShownFormValue(const EditItemModel* item, const QString& value, const QString& on,
                       const QString& off) {
  if (!item) return value;
  switch (item->type) {
    case kEditText: {
      const QString text = RowDisplayText(*item, value);
      return item->is_string ? text : TrimmedNumberText(text);
    }
    case kEditSwitch:
      // A value that is not a switch value is shown as written rather than as on or off.
      return IsSwitchValue(value) ? (IsSwitchOnValue(value) ? on : off) : value;
    case kEditDropDown: {
      const int index = DropDownChoiceIndex(*item, value);
      // An index of -1 (no matching choice) shows the raw value.
      return index >= 0 ? item->drop_values[index].name : value;
    }
    default:
      return value;
  }
}

}  // namespace quillet
