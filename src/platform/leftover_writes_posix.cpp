// The sweep works on an opened folder (openat, fstatat, unlinkat), so that a folder swapped for a
// link while it runs is never followed.
#include "platform/leftover_writes.h"

#include <QDebug>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

QStringList RemoveInterruptedWrites(const QString& folder, const QStringList& names,
                                    const QDateTime& now, qint64 minimum_age_seconds) {
  QStringList removed;
  if (folder.isEmpty() || names.isEmpty()) return removed;
  // O_NOFOLLOW makes the open fail when the folder path itself is a link, and O_DIRECTORY when it
  // is not a folder.
  const int folder_fd = ::open(QFile::encodeName(folder).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return removed;
  struct stat folder_meta {};
  // The checks run on the opened descriptor: mode & 077 must be zero, so group and others have no
  // rights at all.
  if (::fstat(folder_fd, &folder_meta) != 0 || !S_ISDIR(folder_meta.st_mode) ||
      folder_meta.st_uid != ::geteuid() || (folder_meta.st_mode & 077) != 0) {
    ::close(folder_fd);
    return removed;
  }
  DIR* listing = ::fdopendir(folder_fd);  // owns folder_fd from here on
  if (!listing) {
    ::close(folder_fd);
    return removed;
  }
  // Only files modified strictly before this second go: with now at 10000 and an age of 3600,
  // mtime 6399 is removed and 6400 kept.
  const qint64 newest_allowed = now.toSecsSinceEpoch() - minimum_age_seconds;
  while (const dirent* entry = ::readdir(listing)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (!IsInterruptedWriteName(name, names)) continue;
    struct stat meta {};
    // AT_SYMLINK_NOFOLLOW describes a link as a link, so the regular-file test below skips it; a
    // file with a second hard link is skipped too.
    if (::fstatat(folder_fd, entry->d_name, &meta, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(meta.st_mode) || meta.st_uid != ::geteuid() || meta.st_nlink != 1) continue;
    if (static_cast<qint64>(meta.st_mtim.tv_sec) >= newest_allowed) continue;
    // A failed removal is passed over without a message.
    if (::unlinkat(folder_fd, entry->d_name, 0) == 0) {
      removed.append(name);
      qInfo().noquote() << "Removed the leftover of an interrupted write:"
                        << folder + QLatin1Char('/') + name;
    }
  }
  ::closedir(listing);
  return removed;
}

}  // namespace quillet
