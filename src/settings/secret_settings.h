// The settings that hold passwords (the server's join password and its admin password): their
// values live in the owner-only local settings file and go to the supplier, and are never printed
// or logged. Pure functions; any thread.
#pragma once

#include <QString>

namespace quillet {

class WorldOptionList;

// What is shown instead of a password that is set.
inline constexpr char kHiddenSettingValue[] = "<hidden>";

// True for the keys whose values are passwords ("AdminPassword", "ServerPassword").
bool IsSecretSetting(const QString& key);
// `value` as it may be shown: kHiddenSettingValue for a secret setting that holds a password,
// the value itself otherwise (an empty password, "" or nothing, shows as it is).
QString ShownSettingValue(const QString& key, const QString& value);
// `list` with every password replaced by kHiddenSettingValue.
WorldOptionList ShownOptionList(const WorldOptionList& list);

}  // namespace quillet
