/*
 * Decides, for each kind of form row, how a stored or typed value is shown, checked and written
 * into the option list. Text rows pass through CheckRowText, whose order of checks picks a single
 * problem. Switches compare true or false in any letter case, while drop-downs and check sets
 * match choice values exactly. IsStoredValueAccepted and StoredValueProblemText apply the same
 * rules to values read from files, so the form and the command line refuse the same values.
 */
#include "settings/form_rules.h"

#include "settings/range_check.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace quillet {
namespace {

// A trailing backslash counts too: the game reads a backslash before the closing quote as an
// escaped quote, so the value would run on into the pairs that follow it.
bool HoldsForbiddenCharacter(const QString& text) {
  return text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r')) ||
         text.contains(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\\'));
}

// Empty, or the game's parenthesised list of names, each bare (letters, digits, "_", "-", ".", "/")
// or quoted without a quote, backslash or line break inside.
bool IsListText(const QString& text) {
  // Static, so the pattern is compiled once. The optional inner group lets () match; (A,"b c")
  // matches, while (A,) and A,B do not.
  static const QRegularExpression list(QStringLiteral(
      R"(^\((?:(?:[A-Za-z0-9_./-]+|"[^"\\\r\n]*")(?:,(?:[A-Za-z0-9_./-]+|"[^"\\\r\n]*"))*)?\)$)"));
  return text.isEmpty() || list.match(text).hasMatch();
}

}  // namespace

QString RowDisplayText(const EditItemModel& item, const QString& value) {
  if (!item.is_string) return value;
  // Every double quote is removed, inner ones included, so "abc" shows as abc.
  return QString(value).remove(QLatin1Char('"'));
}

RowTextProblem CheckRowText(const EditItemModel& item, const QString& text) {
  // Only text rows are checked; every other kind gives kNone. The checks run in order and the
  // first failing one is reported, so a string holding a quote is kForbiddenCharacter even when it
  // is also out of range.
  if (item.type != kEditText) return RowTextProblem::kNone;
  // A quote or line break in a string would end the quoted value (or the line) and let the rest
  // of the text become further pairs of the settings text.
  if (item.is_string && HoldsForbiddenCharacter(text)) return RowTextProblem::kForbiddenCharacter;
  if (item.is_list) return IsListText(text) ? RowTextProblem::kNone : RowTextProblem::kNotAList;
  if (!item.allowed_range.isEmpty())
    return IsWithinAllowedRange(item.allowed_range, text) ? RowTextProblem::kNone
                                                          : RowTextProblem::kOutOfRange;
  // A numeric item without a range still goes into the list unquoted: anything but one number
  // could carry a comma and further pairs.
  double unused = 0;
  // Reached only by items with no range and no list: a string passes, and a non-string must be one
  // number.
  if (!item.is_string && !ParseStrictNumber(text, &unused)) return RowTextProblem::kNotANumber;
  return RowTextProblem::kNone;
}

QString RowTextProblemText(const EditItemModel& item, const QString& text, RowTextProblem problem) {
  switch (problem) {
    case RowTextProblem::kNone:
      return QString();
    case RowTextProblem::kOutOfRange:
      return QStringLiteral("The value \"%1\" of %2 is outside its range %3")
          .arg(text, item.key, item.allowed_range);
    case RowTextProblem::kNotANumber:
      return QStringLiteral("The value \"%1\" of %2 is not a number").arg(text, item.key);
    case RowTextProblem::kForbiddenCharacter:
      // This message leaves out the text itself.
      return QStringLiteral(
                 "The value of %1 must not hold a double quote or a line break, nor end in a "
                 "backslash")
          .arg(item.key);
    case RowTextProblem::kNotAList:
      return QStringLiteral(
                 "The value \"%1\" of %2 is neither empty nor a list of names such as "
                 "(Name1,Name2)")
          .arg(text, item.key);
  }
  // Reached only for a value outside the enumeration.
  return QString();
}

QString TextRowValue(const EditItemModel& item, const QString& text) {
  if (!item.is_string) return text;
  // No escaping is done here; CheckRowText keeps quotes, line breaks and a trailing backslash out
  // of string values.
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString SwitchRowValue(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

bool IsSwitchOnValue(const QString& value) {
  return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool IsSwitchValue(const QString& value) {
  return IsSwitchOnValue(value) || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

int DropDownChoiceIndex(const EditItemModel& item, const QString& value) {
  int index = -1;
  // The loop does not stop at a match, so the last equal choice wins: with choices Low, Mid, Low,
  // the value Low gives 2.
  for (qsizetype i = 0; i < item.drop_values.size(); ++i)
    if (item.drop_values[i].value == value) index = static_cast<int>(i);
  return index;
}

bool ParseCheckSet(const EditItemModel& item, const QString& value, QStringList* checked) {
  checked->clear();
  if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')) || value.size() < 2)
    return false;
  const QString inner = value.mid(1, value.size() - 2);
  // () parses with no names checked; IsCheckSetValue is the one that refuses it.
  if (inner.isEmpty()) return true;
  for (const QString& name : inner.split(QLatin1Char(','))) {
    const bool known = std::any_of(item.drop_values.cbegin(), item.drop_values.cend(),
                                   [&name](const EditDropItem& c) { return c.value == name; });
    // An unknown or repeated name, such as (Steam,Steam), fails the whole value and leaves
    // `checked` empty; the empty name in (Steam,) is unknown unless some choice's value is empty.
    if (!known || checked->contains(name)) {
      checked->clear();
      return false;
    }
    checked->append(name);
  }
  return true;
}

QString CheckSetValue(const EditItemModel& item, const QStringList& checked) {
  QStringList names;
  // Walks the choices rather than `checked`, so the output follows catalogue order and drops names
  // that are not choices; nothing checked gives ().
  for (const EditDropItem& choice : item.drop_values)
    if (checked.contains(choice.value)) names.append(choice.value);
  return QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool IsCheckSetValue(const EditItemModel& item, const QString& value) {
  QStringList checked;
  return ParseCheckSet(item, value, &checked) && !checked.isEmpty();
}

bool IsStoredValueAccepted(const EditItemModel& item, const QString& value) {
  switch (item.type) {
    case kEditText:
      // Checks the display text, so a stored "Pal" is checked as Pal, the way the row would show
      // it.
      return IsRowTextValid(item, RowDisplayText(item, value));
    case kEditSwitch:
      return IsSwitchValue(value);
    case kEditDropDown:
      return DropDownChoiceIndex(item, value) >= 0;
    case kEditCheckSet:
      return IsCheckSetValue(item, value);
    default:
      return true;
  }
}

QString StoredValueProblemText(const EditItemModel& item, const QString& value) {
  // An accepted value has no problem text, so the cases below only see refused values. A refused
  // value of an unknown kind cannot occur, which leaves the default case to drop-downs.
  if (IsStoredValueAccepted(item, value)) return QString();
  switch (item.type) {
    case kEditText: {
      const QString shown = RowDisplayText(item, value);
      return RowTextProblemText(item, shown, CheckRowText(item, shown));
    }
    case kEditSwitch:
      return QStringLiteral("The value \"%1\" of the switch %2 is neither True nor False")
          .arg(value, item.key);
    case kEditCheckSet: {
      QStringList choices;
      for (const EditDropItem& choice : item.drop_values) choices.append(choice.value);
      return QStringLiteral(
                 "The value \"%1\" of %2 is not a list of one or more of: %3, such as (%3)")
          .arg(value, item.key, choices.join(QLatin1Char(',')));
    }
    default: {
      QStringList choices;
      for (const EditDropItem& choice : item.drop_values) choices.append(choice.value);
      return QStringLiteral("The value \"%1\" of %2 is not one of: %3")
          .arg(value, item.key, choices.join(QStringLiteral(", ")));
    }
  }
}

bool DependencyEnables(const EditItemModel& dependent, const QString& controller_value) {
  // The parts are not trimmed, so with "1, 2" a controller value of 2 does not match " 2". An
  // empty enable_when_value yields one empty part, which matches only an empty value.
  const QStringList parts = dependent.enable_when_value.split(QLatin1Char(','));
  return parts.contains(controller_value);
}

}  // namespace quillet
