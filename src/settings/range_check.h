// The range check of a settings form text field: whether a typed text is a number inside the
// item's "allowed_range" ("<low>-<high>", both bounds included). Shared by the window's form and
// the CLI. Any thread.
#pragma once

#include <QString>

namespace quillet {

// True when `allowed_range` is empty (no check), or when `text` is, as a whole, a decimal number
// (no blanks, no letters) between the bounds. The bounds are the first two hyphen-separated parts
// of the range, each read leniently (its leading number; 0 when there is none).
bool IsWithinAllowedRange(const QString& allowed_range, const QString& text);

// The conversions behind it, exposed for tests.
bool ParseStrictNumber(const QString& text, double* value);
double ParseLenientNumber(const QString& text);

}  // namespace quillet
