// Who the server is survives a preset: the shipped presets carry the game's default server name
// and empty passwords, so that sending one as shipped would rename the server and open a
// password-protected server to everyone. The text to send is the preset's bytes with the values
// of ServerName, ServerDescription, AdminPassword and ServerPassword taken from the local
// settings file where it holds them; every other byte stays as shipped. Shared by the window and
// quillet-cli. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace quillet {

class WorldOptionList;

// The settings that say who the server is, in the order the presets hold them.
inline constexpr const char* kServerIdentityKeys[] = {"ServerName", "ServerDescription",
                                                      "AdminPassword", "ServerPassword"};

struct PresetWithIdentity {
  QByteArray text;   // what to send
  QStringList kept;  // identity keys whose local values replaced the preset's
  // Identity keys the preset holds that keep the preset's own value, because the local file does
  // not hold them (or holds a value the form would refuse: a line break or a trailing backslash).
  QStringList reset;
  bool identity_kept() const { return reset.isEmpty(); }
};

// `preset_text` is a shipped preset (the section line and one "OptionSettings=(...)" line);
// `local` is the local settings file's option list. A local value is sent as a form row writes
// it: in double quotes, without inner double quotes. A text without an "OptionSettings" line is
// returned unchanged, with nothing kept or reset.
PresetWithIdentity KeepServerIdentity(const QByteArray& preset_text, const WorldOptionList& local);

}  // namespace quillet
