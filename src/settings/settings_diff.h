// What a Custom save would change: the settings whose value in a new option list differs from the
// value the local settings file held, with the catalogue's label where the key has one. Shared by
// the window's save confirmation and quillet-cli's "config diff". Pure; any thread.
#pragma once

#include "settings/catalogue_models.h"
#include "settings/world_option_list.h"

#include <QList>
#include <QString>

namespace quillet {

struct SettingChange {
  QString key;
  QString name;       // the catalogue's label, or the key when the catalogue lacks it
  QString old_value;  // as the option list held it; empty when the key was missing
  QString new_value;
  bool added = false;  // the key was not in the old list
  // Added with the catalogue's default value: on a first Custom save every setting is added, and
  // only those the owner changed are worth listing one by one.
  bool added_default = false;
  friend bool operator==(const SettingChange&, const SettingChange&) = default;
};

// Every key of `after` whose value differs from `before` (or is missing there), in the order of
// `after`. Values are compared as written; keys case-sensitively.
QList<SettingChange> DiffOptionLists(const QList<EditItemModel>& catalogue_items,
                                     const WorldOptionList& before, const WorldOptionList& after);

// How a change list reads for the owner: one line per change except the additions with default
// values, which are counted in `defaults_added`.
struct ChangeSummary {
  QList<SettingChange> listed;
  int defaults_added = 0;
};
ChangeSummary SummarizeChanges(const QList<SettingChange>& changes);

}  // namespace quillet
