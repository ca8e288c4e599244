/*
 * Compares two option lists key by key, in the order of the newer list, and labels each differing
 * key from the catalogue. It then splits the changes into those to list and additions that only
 * carry the catalogue default, which are only counted.
 */
#include "settings/settings_diff.h"

#include "settings/catalogue.h"
#include "settings/config_text.h"

#include <QSet>

namespace quillet {
namespace {

// The first pair with `key`, or null.
const WorldOption* FindPair(const WorldOptionList& list, const QString& key) {
  for (const WorldOption& option : list.options())
    if (option.key == key) return &option;
  return nullptr;
}

}  // namespace

QList<SettingChange> DiffOptionLists(const QList<EditItemModel>& catalogue_items,
                                     const WorldOptionList& before, const WorldOptionList& after) {
  QList<SettingChange> changes;
  QSet<QString> seen;
  for (const WorldOption& option : after.options()) {
    // Lookups and updates act on the first pair with a key; later duplicates are not settings.
    if (seen.contains(option.key)) continue;
    seen.insert(option.key);
    const WorldOption* old = FindPair(before, option.key);
    // A key present in both lists with the same written text is no change; a key only in `before`
    // is never reported.
    if (old && old->value == option.value) continue;
    SettingChange change;
    change.key = option.key;
    const EditItemModel* item = FindCatalogueItem(catalogue_items, option.key);
    change.name = item && !item->name.isEmpty() ? item->name : option.key;
    change.old_value = old ? old->value : QString();
    change.new_value = option.value;
    change.added = old == nullptr;
    // A key added with its untouched row value is only counted, not listed; on a first save, this
    // keeps unchanged defaults out of the list.
    change.added_default = change.added && item && UntouchedRowValue(*item) == option.value;
    changes.append(change);
  }
  return changes;
}

ChangeSummary SummarizeChanges(const QList<SettingChange>& changes) {
  ChangeSummary summary;
  for (const SettingChange& change : changes) {
    if (change.added_default)
      ++summary.defaults_added;
    else
      summary.listed.append(change);
  }
  return summary;
}

}  // namespace quillet
