// Windows: the sweep lists the folder with FindFirstFileExW and removes only plain files with one
// name; a folder that is itself a link or junction is not swept, and no entry that is one is
// touched. The folder is the user's own (under %LOCALAPPDATA%, which only the user can enter).
#include "platform/leftover_writes.h"

#include "platform/folder_listing.h"
#include "platform/windows_support.h"

#include <QDebug>

namespace quillet {

QStringList RemoveInterruptedWrites(const QString& folder, const QStringList& names,
                                    const QDateTime& now, qint64 minimum_age_seconds) {
  QStringList removed;
  if (folder.isEmpty() || names.isEmpty()) return removed;
  QList<FolderEntry> entries;
  QString error;
  if (ListFolder(folder, &entries, &error) != FolderListing::kListed) return removed;
  const qint64 newest_allowed = now.toSecsSinceEpoch() - minimum_age_seconds;
  for (const FolderEntry& entry : entries) {
    if (entry.kind != FolderEntryKind::kFile || !IsInterruptedWriteName(entry.name, names))
      continue;
    const QString path = folder + QLatin1Char('/') + entry.name;
    // Opened as itself with the right to delete it; the checks are made on that handle.
    const win::Handle handle(CreateFileW(win::WidePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) continue;
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nNumberOfLinks != 1 || win::UnixSeconds(info.ftLastWriteTime) >= newest_allowed)
      continue;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition)) {
      removed.append(entry.name);
      qInfo().noquote() << "Removed the leftover of an interrupted write:" << path;
    }
  }
  return removed;
}

}  // namespace quillet
