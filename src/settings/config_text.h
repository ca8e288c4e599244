// What a configuration save sends: a preset file's bytes unchanged, or the option list after a
// Custom save of the settings form. Also the owner's KEY=VALUE overrides (checked like the form's
// fields). Shared by the window and the CLI; any thread.
#pragma once

#include "settings/catalogue_models.h"
#include "settings/world_option_list.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillet {

// Modes of the save: the three presets and the Custom form.
enum class SettingsMode { kNormal = 0, kCasual = 1, kHard = 2, kCustom = 3 };

// "PalWorldSettings1.ini" for kNormal up to "PalWorldSettings3.ini" for kHard.
QString PresetFileName(SettingsMode mode);
// The preset's bytes through the skin file reader; empty when it cannot be read. A caller never
// sends an empty result: CheckSendableSettingsText refuses it.
QByteArray ReadPresetText(SettingsMode mode);

// Whether a settings text may be sent: it holds an "OptionSettings" line with at least one pair.
// An empty text (an unreadable preset) or an empty option list would make the service replace
// the server's settings with nothing, so the caller refuses it with `error` and sends nothing.
bool CheckSendableSettingsText(const QString& settings_text, QString* error);

// The value a form row writes for `item` whose current value is its "default_value", when the
// owner has not touched the row (the rules of form_rules.h): quoted texts lose inner quotes and
// are quoted again, switches write "True" only for "true" in any case, drop-downs the value of the
// matching choice. No value for a drop-down whose value matches no choice, or an unknown kind:
// such a row writes nothing.
std::optional<QString> UntouchedRowValue(const EditItemModel& item);

// Whether a Custom save writes `item` into `list`: every setting is written, but an
// "only_when_set" one (a setting a server of an older game version may not know) only when `list`
// already holds it or the owner set it (typed, chose or imported a value of it).
bool WritesSetting(const EditItemModel& item, const WorldOptionList& list, bool set_by_owner);

// Sets every catalogue row into `list` as a Custom save of an untouched form does: each item's
// current value is the list's value for its key, else the catalogue default; rows are written in
// catalogue order after the pairs the list already holds. An "only_when_set" item the list does
// not hold is not written: a server of an older game version never receives it unasked.
void ApplyUntouchedForm(const QList<EditItemModel>& catalogue_items, WorldOptionList* list);

// Turns the owner's "KEY=VALUE" into the pair a form row would write after the owner typed VALUE
// (quoted for string items, "True"/"False" for switches, a choice value for drop-downs). Refused,
// with a message in `error`, for an unknown key, a text the form's row refuses (CheckRowText: out
// of range, not a number in a numeric item, a double quote or line break in a string), a switch
// that is neither true nor false, or a value that is not a choice.
bool ResolveOverride(const QList<EditItemModel>& catalogue_items, const QString& assignment,
                     WorldOption* option, QString* error);

// The whole Custom save without the writing and the sending: fills a fresh list from
// `local_path` (and the skin fallback), applies the untouched form and the overrides. Nothing is
// written: the session writes `list` to the local file as it sends it (ServerSession::PushCustom).
// Refused when an override is refused or when a row's current value that no override replaces is
// one the form's row refuses (IsStoredValueAccepted: a value of the local file or an imported file
// the window would show red). On success `settings_text` holds the text to send.
struct CustomSaveResult {
  bool ok = false;
  QString error;         // why an override or a current value was refused
  WorldOptionList list;  // the option list after the save
  QString settings_text;
};
CustomSaveResult PrepareCustomSave(const QList<EditItemModel>& catalogue_items,
                                   const QString& local_path, const QStringList& assignments);

}  // namespace quillet
