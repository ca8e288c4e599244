// File stamps from the entry's own handle (a link at the last part not followed): size, identity,
// last-write and change times in 100-nanosecond units.
#include "platform/file_stamp.h"

#include "platform/windows_support.h"

namespace quillet {

bool ReadFileStamp(const QString& path, FileStamp* stamp) {
  const win::Handle handle(win::OpenEntry(path, /*follow_link=*/false));
  if (!handle.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(handle.get(), &info) ||
      !GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic))
    return false;
  stamp->size =
      static_cast<qint64>((static_cast<quint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  qint64 units = 0;
  stamp->modified_seconds = win::UnixSeconds(info.ftLastWriteTime, &units);
  stamp->modified_nanoseconds = (units - stamp->modified_seconds * 10000000) * 100;
  FILETIME changed{static_cast<DWORD>(basic.ChangeTime.QuadPart & 0xffffffff),
                   static_cast<DWORD>(static_cast<quint64>(basic.ChangeTime.QuadPart) >> 32)};
  stamp->changed_seconds = win::UnixSeconds(changed, &units);
  stamp->changed_nanoseconds = (units - stamp->changed_seconds * 10000000) * 100;
  stamp->identity.device = info.dwVolumeSerialNumber;
  stamp->identity.inode = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace quillet
