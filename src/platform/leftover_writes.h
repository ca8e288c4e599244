// Clearing away what interrupted owner-only writes leave behind: a file is written as
// "<name>.XXXXXX" beside its final name and renamed at the end, so a process that was killed
// part-way leaves that copy (a settings file with passwords, a whole world's archive). At start the
// programs remove such copies that are older than an hour, only in folders that are our own and
// owner-only, and only files of our own that are not links. Any thread; touches only the folder
// given.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quillet {

inline constexpr qint64 kLeftoverMinimumAgeSeconds = 60 * 60;

// True for "<name>.XXXXXX" where <name> is one of `names` and XXXXXX six letters or digits.
bool IsInterruptedWriteName(const QString& file_name, const QStringList& names);

// Removes from `folder` every regular file with such a name, owned by this user, with one link,
// last modified more than `minimum_age_seconds` before `now`. Nothing is removed unless `folder`
// is a folder (not a link) owned by this user that no one else may enter or read. Returns the
// names removed.
QStringList RemoveInterruptedWrites(const QString& folder, const QStringList& names,
                                    const QDateTime& now,
                                    qint64 minimum_age_seconds = kLeftoverMinimumAgeSeconds);

}  // namespace quillet
