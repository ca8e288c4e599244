// Windows: CreateFileW on the name itself (a link or junction is opened as itself and refused),
// then the handle's own information; the handle goes to the QFile through a C run-time descriptor.
#include "base/own_log_file.h"

#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quillet {

bool OpenOwnLogFile(QFile& file, const QString& path) {
  if (path.isEmpty()) return false;
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  HANDLE handle =
      CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ours =
      GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      info.nNumberOfLinks == 1;
  if (!ours) {
    CloseHandle(handle);
    return false;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return false;
  }
  if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    _close(fd);
    return false;
  }
  return true;
}

}  // namespace quillet
