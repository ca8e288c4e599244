// Lists one folder's entries with their kind, telling a folder that is gone (removed or replaced
// since it was found) from one that cannot be read (permission denied, I/O error), which Qt's
// folder listing does not. Never follows a link at the folder itself. Any thread.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

enum class FolderEntryKind { kFile, kFolder, kLink, kOther };

struct FolderEntry {
  QString name;
  FolderEntryKind kind = FolderEntryKind::kOther;
};

enum class FolderListing {
  kListed,  // `entries` holds every entry but "." and "..", sorted by name
  kGone,    // the folder no longer exists, or is no longer a folder
  kFailed,  // it exists but cannot be opened or read; `error` says why
};

FolderListing ListFolder(const QString& path, QList<FolderEntry>* entries, QString* error);

// What is at `path` now without following a link there; false when nothing is.
bool QueryEntryKind(const QString& path, FolderEntryKind* kind);

}  // namespace quillet
