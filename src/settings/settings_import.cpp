/*
 * Turns an accepted settings file into a stored option list and a report. ImportSettingsFile reads
 * the file, checks each pair against the catalogue with ReviewImport, then saves the pairs
 * locally. ImportReportLines formats that read result and review as English lines. Values outside
 * their rules are only recorded, never changed or dropped.
 */
#include "settings/settings_import.h"

#include "settings/catalogue.h"
#include "settings/form_rules.h"

namespace quillet {

ImportReview ReviewImport(const QList<EditItemModel>& catalogue_items,
                          const WorldOptionList& list) {
  ImportReview review;
  for (const WorldOption& option : list.options()) {
    // A null row means the key has no catalogue entry; the key is listed by name and its value is
    // not checked.
    const EditItemModel* item = FindCatalogueItem(catalogue_items, option.key);
    if (!item) {
      review.not_in_catalogue.append(option.key);
      continue;
    }
    // The value stays in the list whatever the check says; only the key and the problem text are
    // recorded.
    if (!IsStoredValueAccepted(*item, option.value))
      review.outside.append({option.key, StoredValueProblemText(*item, option.value)});
  }
  return review;
}

QStringList ImportReportLines(const SettingsFileRead& read, const ImportReview& review) {
  QStringList lines;
  QStringList taken;
  // Names in file order, e.g. two pairs A and B give "Taken (2): A, B".
  for (const WorldOption& option : read.list.options()) taken.append(option.key);
  lines.append(
      QStringLiteral("Taken (%1): %2").arg(taken.size()).arg(taken.join(QStringLiteral(", "))));
  if (read.joined())
    lines.append(QStringLiteral("OptionSettings was wrapped over lines %1 to %2; joined into one "
                                "line")
                     .arg(read.first_line)
                     .arg(read.last_line));
  // The two-argument arg fills both places in one pass, so a "%2" inside the piece's own text is
  // not replaced by the reason.
  for (const SettingsFileRead::Unread& unread : read.unread)
    lines.append(QStringLiteral("Not read, line %1: \"%2\": %3")
                     .arg(unread.line)
                     .arg(unread.text, unread.reason));
  for (const ImportReview::Marked& marked : review.outside)
    lines.append(QStringLiteral("Kept as written but refused until fixed: %1").arg(marked.reason));
  // One line naming every such key, left out when there are none.
  if (!review.not_in_catalogue.isEmpty())
    lines.append(QStringLiteral("Not in the settings form, kept and sent as written: %1")
                     .arg(review.not_in_catalogue.join(QStringLiteral(", "))));
  return lines;
}

SettingsImport ImportSettingsFile(const QList<EditItemModel>& catalogue_items,
                                  const QString& source_path, const QString& local_path) {
  SettingsImport result;
  result.read = ReadSettingsFile(source_path);
  // A refused read keeps the review empty and writes no local file.
  if (!result.read.ok) {
    result.error = result.read.error;
    return result;
  }
  // The review is filled before the save, so a failed save still returns the read and review
  // alongside the error.
  result.review = ReviewImport(catalogue_items, result.read.list);
  if (!result.read.list.SaveToFile(local_path)) {
    result.error = QStringLiteral("The local settings file %1 cannot be written").arg(local_path);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace quillet
