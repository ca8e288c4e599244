// Windows implementation of ListFolder over FindFirstFileExW: a folder that is itself a link or
// junction counts as gone (as a link does on Linux), and an entry's kind comes from its
// attributes (a reparse point is a link).
#include "platform/folder_listing.h"

#include "platform/windows_support.h"

#include <algorithm>

namespace quillet {
namespace {

// Reparse points are checked first, so a junction or folder link is kLink, never kFolder; anything
// that is neither folder nor device is kFile.
FolderEntryKind KindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderEntryKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FolderEntryKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FolderEntryKind::kOther;
  return FolderEntryKind::kFile;
}

bool IsGoneError(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY ||
         code == ERROR_INVALID_NAME;
}

}  // namespace

FolderListing ListFolder(const QString& path, QList<FolderEntry>* entries, QString* error) {
  entries->clear();
  FolderEntryKind kind = FolderEntryKind::kOther;
  // The path is checked through a handle that does not follow a link, so a folder that is a link
  // or junction yields kLink and becomes kGone below instead of being listed through.
  if (!QueryEntryKind(path, &kind)) {
    const DWORD code = GetLastError();
    if (IsGoneError(code)) return FolderListing::kGone;
    *error = win::ErrorText(code);
    return FolderListing::kFailed;
  }
  if (kind != FolderEntryKind::kFolder) return FolderListing::kGone;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = win::WidePath(path + QStringLiteral("/*"));
  // FindExInfoBasic skips short names, and FIND_FIRST_EX_LARGE_FETCH asks for larger batches per
  // call.
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return FolderListing::kListed;  // not even "." and ".."
    if (IsGoneError(code)) return FolderListing::kGone;
    *error = win::ErrorText(code);
    return FolderListing::kFailed;
  }
  // The first entry comes from FindFirstFileExW, so the do-while handles it before FindNextFileW;
  // continue still goes through the loop condition and advances.
  do {
    const QString name = win::FromWide(found.cFileName);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    entries->append({name, KindOfAttributes(found.dwFileAttributes)});
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns false both at the end and on error; the code is read before FindClose
  // can change it, and only ERROR_NO_MORE_FILES means the end.
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    *error = win::ErrorText(code);
    // On a read error the partial list is dropped, so kFailed leaves entries empty.
    entries->clear();
    return FolderListing::kFailed;
  }
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return FolderListing::kListed;
}

bool QueryEntryKind(const QString& path, FolderEntryKind* kind) {
  const win::Handle handle(win::OpenEntry(path, /*follow_link=*/false));
  if (!handle.valid()) return false;
  // A handle to a pipe, console or other non-disk object is kOther without reading its attributes.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    *kind = FolderEntryKind::kOther;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return false;
  *kind = KindOfAttributes(info.dwFileAttributes);
  return true;
}

}  // namespace quillet
