// The folder last chosen in the window's folder dialog, kept in the user's state folder
// ($XDG_STATE_HOME/quillet, else ~/.local/state/quillet; created owner-only) so that the dialog
// opens there next time and save detection looks there too. Any thread; the file is replaced only
// by a complete new one.
#pragma once

#include <QString>

namespace quillet {

// The remembered folder when it is still a folder; empty otherwise (none kept, unreadable file).
QString RememberedSaveFolder();

// Keeps `folder` (an absolute path of an existing folder) for next time. False with `error` set
// when it is no such folder or cannot be written; what was kept before stays then.
bool RememberSaveFolder(const QString& folder, QString* error = nullptr);

}  // namespace quillet
