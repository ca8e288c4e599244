// Loading the settings catalogue into the working list `catalogue_items`. A catalogue that is
// missing or not JSON gives an empty list; a partly readable one gives what could be read.
// Any thread (the window loads it on the UI thread).
#pragma once

#include "settings/catalogue_models.h"

#include <QByteArray>
#include <QList>

namespace quillet {

inline constexpr char kCatalogueFileName[] = "pal.json";

// The items of a catalogue text, in order. Never fails: a failed parse keeps what it produced.
QList<EditItemModel> ParseCatalogue(const QByteArray& json);
// Reads "pal.json" through the skin file reader and replaces `catalogue_items` with its items.
void LoadCatalogue(QList<EditItemModel>* catalogue_items);

// The item with `key`, or null.
const EditItemModel* FindCatalogueItem(const QList<EditItemModel>& catalogue_items,
                                       const QString& key);

}  // namespace quillet
