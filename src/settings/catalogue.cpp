/*
 * Reads the catalogue JSON into an EditPALModel and returns its configs list, logging parse errors
 * instead of failing. Lookups scan that list in order.
 */
#include "settings/catalogue.h"

#include "skin/skin_files.h"

#include <QDebug>

namespace quillet {

QList<EditItemModel> ParseCatalogue(const QByteArray& json) {
  EditPALModel model;
  QString error;
  if (!model.Parse(json, &error))
    qWarning().noquote() << "Settings catalogue read with errors:" << error;
  return model.configs;
}

void LoadCatalogue(QList<EditItemModel>* catalogue_items) {
  *catalogue_items = ParseCatalogue(ReadSkinFile(QString::fromLatin1(kCatalogueFileName)));
}

const EditItemModel* FindCatalogueItem(const QList<EditItemModel>& catalogue_items,
                                       const QString& key) {
  // With duplicate keys the first item wins. The pointer stays valid only while the list is
  // unchanged.
  for (const EditItemModel& item : catalogue_items)
    if (item.key == key) return &item;
  return nullptr;
}

}  // namespace quillet
