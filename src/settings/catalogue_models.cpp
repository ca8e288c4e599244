/*
 * Reads each catalogue model's fields from JSON by name through the reader: the settings list
 * holds items, and each item holds its drop-down choices, which are read as lists.
 */
#include "settings/catalogue_models.h"

namespace quillet {

void EditDropItem::ReadFields(JsonFieldReader& reader) {
  reader.Field("name", &name);
  reader.Field("value", &value);
}

void EditItemModel::ReadFields(JsonFieldReader& reader) {
  reader.Field("name", &name);
  reader.Field("key", &key);
  reader.Field("allowed_range", &allowed_range);
  // The catalogue's "default_value" fills `value`, which later holds the setting's current value.
  reader.Field("default_value", &value);
  reader.Field("type", &type);
  reader.Field("is_string", &is_string);
  reader.ListField("drop_values", &drop_values);
  reader.Field("depends_on_key", &depends_on_key);
  reader.Field("enable_when_value", &enable_when_value);
  reader.Field("is_list", &is_list);
  reader.Field("group", &group);
  reader.Field("only_when_set", &only_when_set);
}

void EditPALModel::ReadFields(JsonFieldReader& reader) { reader.ListField("configs", &configs); }

}  // namespace quillet
