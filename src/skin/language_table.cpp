/*
 * Fills a language table from XML that holds "Text" elements. ParseTexts gathers the pairs into a
 * temporary list, and LoadXml merges them only when the whole document parses. Lookup falls back
 * to the id itself. CurrentLanguage holds the one process-wide table that LanguageText reads.
 */
#include "skin/language_table.h"

#include "skin/skin_files.h"

#include <QDebug>
#include <QList>
#include <QPair>
#include <QXmlStreamReader>

namespace quillet {
namespace {

// Case-insensitive, so "TEXT", "Id" or "VALUE" also match.
bool SameName(QStringView a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Reads every "Text" child of the root into `entries`, in document order. False on any XML error.
bool ParseTexts(const QByteArray& xml, QList<QPair<QString, QString>>* entries) {
  QXmlStreamReader reader(xml);
  if (!reader.readNextStartElement()) return false;  // no root element
  // Only direct children of the root are looked at; skipCurrentElement passes over anything nested
  // inside them.
  while (reader.readNextStartElement()) {
    if (SameName(reader.name(), "Text")) {
      QString id;
      QString value;
      bool has_id = false;
      bool has_value = false;
      for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        // The first attribute of each name counts. "id" and "ID" are distinct attributes in XML,
        // and the one that comes first is taken.
        if (!has_id && SameName(attribute.name(), "id")) {
          id = attribute.value().toString();
          has_id = true;
        } else if (!has_value && SameName(attribute.name(), "value")) {
          value = attribute.value().toString();
          has_value = true;
        }
      }
      // A Text element missing either attribute is skipped without notice; an empty value is still
      // taken.
      if (has_id && has_value) entries->append({id, value});
    }
    reader.skipCurrentElement();
  }
  // Read to the end so that a damaged tail is noticed too.
  while (!reader.atEnd()) reader.readNext();
  return !reader.hasError();
}

}  // namespace

bool LanguageTable::Load(const QString& source) {
  // There is no trimming, so " <Texts>" with a leading space is treated as a file name.
  if (source.startsWith(QLatin1Char('<'))) return LoadXml(source.toUtf8());
  const QByteArray bytes = ReadSkinFile(source);
  // An empty file is refused in the same way as one that cannot be read.
  if (bytes.isEmpty()) {
    qWarning().noquote() << "Language file" << source << "cannot be read";
    return false;
  }
  return LoadXml(bytes);
}

bool LanguageTable::LoadXml(const QByteArray& xml) {
  QList<QPair<QString, QString>> entries;
  if (!ParseTexts(xml, &entries)) {
    qWarning() << "Language table is not valid XML; the table stays as it was";
    return false;
  }
  // Merging happens only after a full parse. A later repeat of an id, in this file or a later
  // load, overwrites the earlier text.
  for (const auto& [id, value] : entries) texts_.insert(id, value);
  return true;
}

QString LanguageTable::Lookup(const QString& id) const {
  // An empty id gives an empty text rather than itself.
  if (id.isEmpty()) return QString();
  const auto found = texts_.constFind(id);
  return found != texts_.constEnd() ? found.value() : id;
}

LanguageTable& CurrentLanguage() {
  static LanguageTable* table = new LanguageTable;  // lives as long as the process
  return *table;
}

QString LanguageText(const QString& id) { return CurrentLanguage().Lookup(id); }

}  // namespace quillet
