/*
 * Opens the folder read-only and fsyncs it, closing the descriptor whether or not the sync worked;
 * false when either step fails.
 */
#include "platform/folder_sync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace quillet {

bool SyncFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace quillet
