// Windows implementation of the file identity query: the volume serial number and the file index
// of GetFileInformationByHandle.
#include "platform/file_identity.h"

#include "platform/windows_support.h"

namespace quillet {

bool QueryFileIdentity(const QString& path, FileIdentity* identity, QString* error) {
  if (path.isEmpty()) {
    if (error) *error = win::ErrorText(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const win::Handle handle(win::OpenEntry(path, /*follow_link=*/true));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) {
    if (error) *error = win::ErrorText(GetLastError());
    return false;
  }
  identity->device = info.dwVolumeSerialNumber;
  identity->inode = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace quillet
