// The rules of one settings-form row, shared by the window's form and quillet-cli's --set so that
// both accept and refuse exactly the same values: the text a row shows for a value, whether a
// typed text is acceptable, the option-list value a row writes, and which values of a controlling
// row enable a dependent row. Pure functions; any thread.
#pragma once

#include "settings/catalogue_models.h"

#include <QString>

#include <optional>

namespace quillet {

// Why a text row's typed text is refused.
enum class RowTextProblem {
  kNone,
  kOutOfRange,          // a number outside "allowed_range" (or not a number where one is set)
  kNotANumber,          // a numeric item (not "is_string") holding anything but one number
  kForbiddenCharacter,  // a string item holding a double quote or a line break, or ending in a
                        // backslash
  kNotAList,            // a list item ("is_list") holding anything but empty or "(Name,...)"
};

// The text a type-0 row shows for `value`: string items lose every double quote.
QString RowDisplayText(const EditItemModel& item, const QString& value);

// Checks what the owner typed into a type-0 row.
RowTextProblem CheckRowText(const EditItemModel& item, const QString& text);
inline bool IsRowTextValid(const EditItemModel& item, const QString& text) {
  return CheckRowText(item, text) == RowTextProblem::kNone;
}
// A one-line English reason for a problem, naming the item's key (for the CLI and tool tips).
QString RowTextProblemText(const EditItemModel& item, const QString& text, RowTextProblem problem);

// The option-list value a type-0 row writes for `text`: quoted for string items, as typed else.
QString TextRowValue(const EditItemModel& item, const QString& text);
// A switch row writes "True" or "False"; a value turns a switch on when it is "true" in any case.
QString SwitchRowValue(bool on);
bool IsSwitchOnValue(const QString& value);
// Whether a switch row shows `value` as it is: "true" or "false" in any case. Any other value
// turns the switch off and the row red.
bool IsSwitchValue(const QString& value);
// The index of the drop-down choice that `value` selects (the last whose value equals it exactly),
// or -1 when none does.
int DropDownChoiceIndex(const EditItemModel& item, const QString& value);

// A check-set row (kEditCheckSet): the values of the choices that `value` checks, in the order
// written. False for anything but "(A,B,...)" of distinct choice values ("()" checks none).
bool ParseCheckSet(const EditItemModel& item, const QString& value, QStringList* checked);
// The list a check-set row writes for the checked choice values, in the catalogue's choice order:
// "(Steam,Xbox)".
QString CheckSetValue(const EditItemModel& item, const QStringList& checked);
// Whether a check set is acceptable: it parses and checks at least one choice (a server that no
// platform may join is never what the owner wants).
bool IsCheckSetValue(const EditItemModel& item, const QString& value);

// Whether the row for `item` accepts a stored option-list `value` (from the local settings file,
// an imported file or the catalogue) as the form shows it: a text row checks
// RowDisplayText(value) with CheckRowText, a switch needs IsSwitchValue, a drop-down a matching
// choice. Items of other kinds have no row and accept anything.
bool IsStoredValueAccepted(const EditItemModel& item, const QString& value);
// Why the row refuses a stored value, in one English line naming the item's key; empty when it
// accepts it. A string item's text (it may be a password) is named only when the item has a
// range, which no shipped string item has.
QString StoredValueProblemText(const EditItemModel& item, const QString& value);

// Whether a dependent row is enabled while its controlling row holds `controller_value`: one of
// the comma-separated parts of its "enable_when_value" equals the value exactly.
bool DependencyEnables(const EditItemModel& dependent, const QString& controller_value);

}  // namespace quillet
