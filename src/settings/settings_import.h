// The import of an existing PalWorldSettings.ini, told truthfully: which settings were taken, which
// pieces could not be read and why, which values the catalogue's rows refuse (kept as written and
// marked, so that a Custom save refuses them until the owner fixes them, never sending something
// else), which names have no row (kept and sent as written), and whether the OptionSettings were
// joined from several lines. Shared by quillet-cli's "config import" and the window's import;
// any thread.
#pragma once

#include "settings/catalogue_models.h"
#include "settings/settings_file_exchange.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillet {

struct ImportReview {
  struct Marked {
    QString key;
    QString reason;  // StoredValueProblemText: names no string item's text
  };
  QList<Marked> outside;         // values outside their row's range or choices
  QStringList not_in_catalogue;  // names without a row
};

// Checks the pairs taken against the catalogue's rows.
ImportReview ReviewImport(const QList<EditItemModel>& catalogue_items, const WorldOptionList& list);

// The report in English lines: the settings taken (their names), the lines joined, each piece not
// read with its line and reason, each value outside its rules, and the names without a row.
QStringList ImportReportLines(const SettingsFileRead& read, const ImportReview& review);

struct SettingsImport {
  bool ok = false;
  QString error;  // the file was refused (nothing written), or the local file cannot be written
  SettingsFileRead read;
  ImportReview review;
};

// Reads `source_path` (ReadSettingsFile) and, when it is accepted, writes the pairs taken as the
// OptionSettings of the local settings file (its other sections kept). A refused file writes
// nothing.
SettingsImport ImportSettingsFile(const QList<EditItemModel>& catalogue_items,
                                  const QString& source_path, const QString& local_path);

}  // namespace quillet
