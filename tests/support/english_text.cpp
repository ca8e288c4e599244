/*
 * Looks up English texts by id for tests. The table file named by QUILLET_ENGLISH_TABLE is parsed
 * once into a hash from each Text element's id to its value attribute. A lookup of an unknown id
 * adds a test failure and returns an empty string.
 */
#include "support/english_text.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace quillet::test {
namespace {

QHash<QString, QString> ReadTable() {
  QHash<QString, QString> texts;
  QFile file(QStringLiteral(QUILLET_ENGLISH_TABLE));
  // An unreadable file gives an empty table, so every later lookup fails.
  if (!file.open(QIODevice::ReadOnly)) return texts;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Text"))
      continue;
    // A repeated id keeps the last value read.
    texts.insert(xml.attributes().value(QLatin1String("id")).toString(),
                 xml.attributes().value(QLatin1String("value")).toString());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return texts;
}

}  // namespace

QString EnglishText(const char* id) {
  static const QHash<QString, QString> table = ReadTable();
  const auto found = table.constFind(QString::fromLatin1(id));
  if (found == table.constEnd()) {
    ADD_FAILURE() << "the English table has no text " << id << " (" << QUILLET_ENGLISH_TABLE << ")";
    return {};
  }
  return *found;
}

}  // namespace quillet::test
