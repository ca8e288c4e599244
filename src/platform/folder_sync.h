// Making a rename durable: after a file is renamed into place, its folder's entry is flushed to
// the disk as well, so that after a power loss the folder holds the new file (or, when the
// loss came first, the old one) rather than neither. Any thread.
#pragma once

#include <QString>

namespace quillet {

// fsync of the folder `folder`. False when it cannot be opened or synced (the rename itself
// stands; only its durability is unknown).
bool SyncFolder(const QString& folder);

}  // namespace quillet
