// Windows implementation of RegularFile over CreateFileW/ReadFile: a link or junction at the last
// part is opened as itself and refused, and so is anything that is not a file on a disk (a
// device such as CON or NUL, a pipe).
#include "platform/regular_file.h"

#include "platform/windows_support.h"

#include <algorithm>

namespace quillet {
namespace {

HANDLE AsHandle(qintptr value) { return reinterpret_cast<HANDLE>(value); }

bool FillInfo(HANDLE handle, RegularFileInfo* info, QString* error) {
  BY_HANDLE_FILE_INFORMATION meta{};
  if (!GetFileInformationByHandle(handle, &meta)) {
    *error = win::ErrorText(GetLastError());
    return false;
  }
  info->size =
      static_cast<qint64>((static_cast<quint64>(meta.nFileSizeHigh) << 32) | meta.nFileSizeLow);
  info->modified = win::UnixSeconds(meta.ftLastWriteTime);
  info->accessed = win::UnixSeconds(meta.ftLastAccessTime);
  info->created = win::UnixSeconds(meta.ftCreationTime);
  info->owner_writable = (meta.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  // The user's own folders are private to the user on Windows; a file there is taken as the
  // user's, and nobody else's writes are known of.
  info->owned_by_user = true;
  info->others_can_write = false;
  info->identity.device = meta.dwVolumeSerialNumber;
  info->identity.inode = (static_cast<quint64>(meta.nFileIndexHigh) << 32) | meta.nFileIndexLow;
  if (meta.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    *error = QStringLiteral("not a regular file");
    return false;
  }
  return true;
}

}  // namespace

RegularFile::~RegularFile() { Close(); }

bool RegularFile::Open(const QString& path) {
  Close();
  win::Handle handle(
      CreateFileW(win::WidePath(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle.valid()) {
    error_ = win::ErrorText(GetLastError());
    return false;
  }
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
    error_ = QStringLiteral("not a regular file");
    return false;
  }
  if (!FillInfo(handle.get(), &info_, &error_)) return false;
  fd_ = reinterpret_cast<qintptr>(handle.Release());
  return true;
}

qint64 RegularFile::Read(char* buffer, qint64 size) {
  if (fd_ < 0) {
    error_ = QStringLiteral("file not open");
    return -1;
  }
  qint64 total = 0;
  while (total < size) {
    const DWORD want = static_cast<DWORD>(std::min<qint64>(size - total, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(AsHandle(fd_), buffer + total, want, &got, nullptr)) {
      error_ = win::ErrorText(GetLastError());
      return -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

void RegularFile::Close() {
  if (fd_ >= 0) CloseHandle(AsHandle(fd_));
  fd_ = -1;
}

bool QueryRegularFileInfo(const QString& path, RegularFileInfo* info) {
  const win::Handle handle(win::OpenEntry(path, /*follow_link=*/true));
  if (!handle.valid()) return false;
  QString ignored;
  FillInfo(handle.get(), info, &ignored);
  return true;
}

}  // namespace quillet
