// How the form shows a setting's value to the owner, wherever it appears (the form's fields, the
// range hints, the change list before a save, the line that names refused settings): numbers
// without trailing zeros ("30.000000" shows as "30"), texts without their quotes, switches as the
// language's on and off words, drop-downs by their choice's label. Showing never changes what is
// written: the option list keeps the game's own text until the owner edits the value. Pure; any
// thread.
#pragma once

#include "settings/catalogue_models.h"

#include <QString>

namespace quillet {

// A decimal number with a fractional part loses its trailing zeros, and its point when nothing
// follows it: "30.000000" -> "30", "0.100000" -> "0.1". Any other text is returned as it is.
QString TrimmedNumberText(const QString& text);

// An "allowed_range" as the owner reads it: "0.100000-5.000000" -> "0.1 – 5". A range that is not
// two parts joined by one hyphen is returned as it is.
QString ShownRangeText(const QString& allowed_range);

// The text a value shows as, for the row of `item` (null: a key the catalogue lacks, shown as
// written). `on` and `off` are the words for a switch.
QString ShownFormValue(const EditItemModel* item, const QString& value, const QString& on,
                       const QString& off);

}  // namespace quillet
