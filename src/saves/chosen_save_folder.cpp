// The remembered folder of the folder dialog: one UTF-8 line in the state folder.
#include "saves/chosen_save_folder.h"

#include "platform/owner_only_file.h"

#include <QDir>
#include <QFileInfo>

#include "platform/paths.h"
#include "saves/steam_roots.h"

namespace quillet {
namespace {

// A path is far shorter; a larger file is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;

QString MemoryFile() {
  return QDir(StateDirectory()).filePath(QStringLiteral("chosen_save_folder"));
}

}  // namespace

QString RememberedSaveFolder() {
  QByteArray bytes;
  if (!ReadSmallFile(MemoryFile(), kMaxFileBytes, &bytes)) return QString();
  const QString folder = QString::fromUtf8(bytes).trimmed();
  if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir()) return QString();
  return folder;
}

bool RememberSaveFolder(const QString& folder, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
    return fail(QStringLiteral("not a folder: ") + folder);
  // One line: a folder name holding a line break is not kept.
  if (folder.contains(u'\n') || folder.contains(u'\r'))
    return fail(QStringLiteral("a line break in the folder name"));
  QString why;
  if (!EnsurePrivateFolder(StateDirectory(), &why)) return fail(why);
  if (!WriteFileAtomically(MemoryFile(), QDir::cleanPath(folder).toUtf8() + '\n',
                           FileModeRule::kOwnerOnly, &why))
    return fail(why);
  return true;
}

}  // namespace quillet
