// When a server save was made, read from its name where the name carries a date and time (the
// supplier names saves after the moment they were taken). Pure; any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillet {

// The time in `name`, or nothing when the name carries none.
std::optional<QDateTime> SaveTimeFromName(const QString& name);

// The index of the newest save among `names` by the time in each name; -1 when none has a time.
int NewestSaveIndex(const QList<QString>& names);

}  // namespace quillet
