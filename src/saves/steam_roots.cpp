// Steam root candidates and the shared file look-ups of the Steam locator.
#include "saves/steam_roots.h"

#include <QDir>
#include <QFileInfo>

#include "platform/file_identity.h"
#include "platform/regular_file.h"
#include "platform/steam_places.h"
#include "saves/key_values.h"
#include "saves/steam_locator.h"

namespace quillet {
namespace {

// Steam's registry.vdf is a few kilobytes; a larger file is not Steam's.
constexpr qint64 kMaxRegistryBytes = 4 * 1024 * 1024;

// Registry/HKCU/Software/Valve/Steam/SteamPath of one registry.vdf; empty when any step is missing.
QString RegistrySteamPath(const QString& registry_file) {
  QByteArray bytes;
  if (!ReadSmallFile(registry_file, kMaxRegistryBytes, &bytes)) return QString();
  QList<KeyValue> pairs;
  if (!ParseKeyValues(QString::fromUtf8(bytes), &pairs)) return QString();
  const KeyValue* node = FindKeyValue(pairs, QStringLiteral("Registry"));
  for (const char* name : {"HKCU", "Software", "Valve", "Steam"}) {
    if (!node || !node->is_block) return QString();
    node = node->Child(QString::fromLatin1(name));
  }
  if (!node || !node->is_block) return QString();
  return NormalizeSteamPath(node->ChildValue(QStringLiteral("SteamPath")));
}

}  // namespace

QStringList SteamRootCandidates(const QString& home) {
  QStringList candidates;
  QString registry_value;
  if (ReadSteamRegistryKey(&registry_value) && !registry_value.isEmpty())
    candidates.append(QDir::cleanPath(NormalizeSteamPath(registry_value)));
  for (const QString& file : SteamRegistryFiles(home)) {
    const QString path = RegistrySteamPath(file);
    // A Windows path ("C:/...") or a relative one names nothing on a Linux disk.
    if (QDir::isAbsolutePath(path) && path.startsWith(u'/'))
      candidates.append(QDir::cleanPath(path));
  }
  candidates.append(UsualSteamRoots(home));
  candidates.removeDuplicates();
  return candidates;
}

QStringList ListSteamRoots(const QString& home) {
  QStringList roots;
  FolderIdentities seen;
  for (const QString& candidate : SteamRootCandidates(home)) {
    if (QFileInfo(candidate).isDir() && seen.Insert(candidate)) roots.append(candidate);
  }
  return roots;
}

QString ChildIgnoringCase(const QString& folder, const QString& name) {
  const QString exact = JoinPath(folder, name);
  if (QFileInfo::exists(exact)) return exact;
  const QDir dir(folder);
  for (const QString& entry : dir.entryList(
           QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return JoinPath(folder, entry);
  }
  return QString();
}

QString SteamAppsFolder(const QString& library) {
  const QString folder = ChildIgnoringCase(library, QStringLiteral("steamapps"));
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

bool ReadSmallFile(const QString& path, qint64 max_bytes, QByteArray* bytes) {
  // RegularFile refuses a link at the last component; Steam's own files may be reached through
  // one, so the link is resolved first (a loop gives an empty path).
  const QString target = QFileInfo(path).canonicalFilePath();
  if (target.isEmpty()) return false;
  RegularFile file;
  if (!file.Open(target) || file.info().size > max_bytes) return false;
  QByteArray data(file.info().size + 1, Qt::Uninitialized);
  const qint64 got = file.Read(data.data(), data.size());
  if (got < 0 || got > max_bytes) return false;
  data.truncate(got);
  *bytes = data;
  return true;
}

bool FolderIdentities::Insert(const QString& path) {
  FileIdentity identity;
  if (!QueryFileIdentity(path, &identity)) return false;
  return seen_.insert({identity.device, identity.inode}).second;
}

}  // namespace quillet
