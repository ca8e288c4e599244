// The settings catalogue's models, filled from "pal.json": EditPALModel holds the ordered list of
// EditItemModel, each drop-down item holds its EditDropItem choices. Plain values; any thread.
#pragma once

#include "base/json_model.h"

#include <QList>
#include <QString>

namespace quillet {

// Control kinds of a catalogue item ("type"). A check set is a row of check boxes, one per
// "drop_values" choice, written as the parenthesised list of the checked choices' values.
enum EditItemType { kEditText = 0, kEditSwitch = 1, kEditDropDown = 2, kEditCheckSet = 3 };

class EditDropItem : public JsonModel {
 public:
  QString name;   // shown in the drop-down list
  QString value;  // written into the option list

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

class EditItemModel : public JsonModel {
 public:
  QString name;           // label of the row
  QString key;            // key in the option list, case-sensitive
  QString allowed_range;  // "" or "<low>-<high>"
  // "default_value" in the catalogue: the shipped default, in option-list form, until the form is
  // built; from then on the setting's current value.
  QString value;
  int type = kEditText;
  bool is_string = false;  // the value is a quoted string in the option list
  QList<EditDropItem> drop_values;
  QString depends_on_key;
  QString enable_when_value;  // comma-separated values of the controlling item
  // A text item whose value is the game's parenthesised list of names, "(A,B)", or empty.
  bool is_list = false;
  // The text id of the heading the row is shown under; empty for the rows without one.
  QString group;
  // A Custom save writes the item only when the owner changed it or the option list already
  // holds it: settings newer than the oldest game versions a server may still run.
  bool only_when_set = false;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

class EditPALModel : public JsonModel {
 public:
  QList<EditItemModel> configs;

 protected:
  void ReadFields(JsonFieldReader& reader) override;
};

}  // namespace quillet
