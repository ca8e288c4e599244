// Windows: the folder's entries are flushed through a handle to the folder itself.
#include "platform/folder_sync.h"

#include "platform/windows_support.h"

namespace quillet {

bool SyncFolder(const QString& folder) {
  const win::Handle handle(CreateFileW(win::WidePath(folder).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr));
  return handle.valid() && FlushFileBuffers(handle.get());
}

}  // namespace quillet
