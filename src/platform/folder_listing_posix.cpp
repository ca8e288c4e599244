// Linux implementation of ListFolder over open(2), fdopendir(3) and readdir(3).
#include "platform/folder_listing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillet {
namespace {

// Takes a stat mode, or a d_type widened by DTTOIF; sockets, pipes and devices all become kOther.
FolderEntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FolderEntryKind::kFile;
  if (S_ISDIR(mode)) return FolderEntryKind::kFolder;
  if (S_ISLNK(mode)) return FolderEntryKind::kLink;
  return FolderEntryKind::kOther;
}

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

FolderListing ListFolder(const QString& path, QList<FolderEntry>* entries, QString* error) {
  entries->clear();
  // O_NOFOLLOW makes open fail with ELOOP when the last part is a link, and O_DIRECTORY fails with
  // ENOTDIR when it is no folder; both, like ENOENT, are reported as kGone.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR || code == ELOOP) return FolderListing::kGone;
    *error = ErrnoText(code);
    return FolderListing::kFailed;
  }
  // Once fdopendir succeeds the DIR owns fd and closedir closes it; only on failure is fd closed
  // by hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    *error = ErrnoText(errno);
    ::close(fd);
    return FolderListing::kFailed;
  }
  for (;;) {
    // readdir returns null both at the end and on error, so errno is cleared first to tell them
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        *error = ErrnoText(errno);
        ::closedir(dir);
        return FolderListing::kFailed;
      }
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    FolderEntry item;
    item.name = QFile::decodeName(entry->d_name);
    // Some file systems report DT_UNKNOWN; only then is the entry stat-ed, relative to the open
    // folder and without following a link.
    if (entry->d_type != DT_UNKNOWN) {
      item.kind = KindOfMode(DTTOIF(entry->d_type));
    } else {
      struct stat meta {};
      if (::fstatat(::dirfd(dir), entry->d_name, &meta, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry removed between readdir and fstatat is skipped instead of failing the listing.
        if (errno == ENOENT) continue;  // removed meanwhile
        *error = ErrnoText(errno);
        ::closedir(dir);
        return FolderListing::kFailed;
      }
      item.kind = KindOfMode(meta.st_mode);
    }
    entries->append(item);
  }
  ::closedir(dir);
  // readdir gives no order; QString comparison is case-sensitive by UTF-16 code unit, so "B" sorts
  // before "a".
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return FolderListing::kListed;
}

bool QueryEntryKind(const QString& path, FolderEntryKind* kind) {
  struct stat meta {};
  // lstat reports a link at path as kLink, not as its target.
  if (::lstat(QFile::encodeName(path).constData(), &meta) != 0) return false;
  *kind = KindOfMode(meta.st_mode);
  return true;
}

}  // namespace quillet
