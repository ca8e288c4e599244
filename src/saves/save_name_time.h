// When a server save was made, read from its name where the name carries a date and time (the
// supplier names saves after the moment they were taken). Pure; any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillet {

// The time in `name`, or nothing when the name carries none. Read forms: "2024-05-01 12:30:00"
// ("T" or "_" also between date and time), "2024_05_01_12_30_00" and "20240501123000", each with
// no digit directly around it, a year from 2000 to 2099 and a real date and time. The result is
// the name's clock as written, in UTC time spec.
std::optional<QDateTime> SaveTimeFromName(const QString& name);

// The index of the newest save among `names` by the time in each name (the first of equals); -1
// when none has a time.
int NewestSaveIndex(const QList<QString>& names);

}  // namespace quillet
