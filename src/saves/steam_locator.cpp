// Steam locator over Steam's registry.vdf, libraryfolders.vdf and app manifests.
#include "saves/steam_locator.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "platform/file_identity.h"
#include "platform/steam_places.h"
#include "saves/key_values.h"
#include "saves/steam_roots.h"

namespace quillet {
namespace {

// Steam's own files are small; a larger one is not Steam's.
constexpr qint64 kMaxSteamFileBytes = 4 * 1024 * 1024;

// Every Steam file read here shares this 4 MiB cap.
bool ReadWholeFile(const QString& path, QByteArray* bytes) {
  return ReadSmallFile(path, kMaxSteamFileBytes, bytes);
}

// Needs at least one entry of any kind, hidden and system ones included; an empty folder does not
// count as an install.
bool IsNonEmptyDirectory(const QString& path) {
  const QFileInfo info(path);
  if (!info.isDir()) return false;
  return !QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Finds Registry/HKCU/Software/Valve/Steam in a registry.vdf; false when any step is missing.
bool SteamRegistryKey(const QString& registry_file, QString* steam_path) {
  // The SteamPath value may come back empty; ReadSteamPath then counts the key as found and keeps
  // looking for a folder.
  QByteArray bytes;
  if (!ReadWholeFile(registry_file, &bytes)) return false;
  QList<KeyValue> pairs;
  if (!ParseKeyValues(QString::fromUtf8(bytes), &pairs)) return false;
  const KeyValue* node = FindKeyValue(pairs, QStringLiteral("Registry"));
  for (const char* name : {"HKCU", "Software", "Valve", "Steam"}) {
    if (!node || !node->is_block) return false;
    node = node->Child(QString::fromLatin1(name));
  }
  if (!node || !node->is_block) return false;
  *steam_path = NormalizeSteamPath(node->ChildValue(QStringLiteral("SteamPath")));
  return true;
}

// Quoted tokens of one line: text between a double quote and the next one, undecoded.
QList<QByteArray> QuotedTokens(const QByteArray& line) {
  // Example: the line `"path"  "/mnt/games"` gives "path" and "/mnt/games"; an unpaired quote at
  // the end is dropped, and a backslash before a quote does not stop that quote from closing a
  // token.
  QList<QByteArray> tokens;
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = line.indexOf('"', from);
    if (open < 0) break;
    const qsizetype close = line.indexOf('"', open + 1);
    if (close < 0) break;
    tokens.append(line.mid(open + 1, close - open - 1));
    from = close + 1;
  }
  return tokens;
}

// Linear search of the set by file identity rather than by path string.
bool ContainsSameObject(const SteamFolderSet& set, const QString& path) {
  for (const QString& existing : set) {
    if (IsSameFileObject(existing, path)) return true;
  }
  return false;
}

}  // namespace

QString DefaultHomeFolder() { return QDir::homePath(); }

// Example: a raw "C:\\Steam" with two backslashes collapses to one and becomes "C:/Steam"; a
// single backslash becomes a slash as well.
QString NormalizeSteamPath(const QString& raw) {
  QString path = raw;
  path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  path.replace(u'\\', u'/');
  return path;
}

QString JoinPath(const QString& base, const QString& child) {
  // Example: ("/a", "b") and ("/a/", "b") both give "/a/b", and an empty base gives "b"; the child
  // is not checked for a leading slash, so ("/a", "/b") gives "/a//b".
  if (base.isEmpty() || base.endsWith(u'/')) return base + child;
  return base + u'/' + child;
}

bool ReadSteamPath(QString* steam_path, const QString& home) {
  // Cleared first, so a false return always leaves the path empty.
  steam_path->clear();
  // The system's registry key (Windows) decides when it is there, even with no value.
  QString registry_value;
  if (ReadSteamRegistryKey(&registry_value)) {
    *steam_path = NormalizeSteamPath(registry_value);
    return true;
  }
  bool key_found = false;
  // A registry.vdf whose key holds an empty SteamPath is noted but passed over, so a later file or
  // a known root folder can still supply a path.
  for (const QString& file : SteamRegistryFiles(home)) {
    QString value;
    if (!SteamRegistryKey(file, &value)) continue;
    key_found = true;
    if (!value.isEmpty()) {
      *steam_path = value;
      return true;
    }
  }
  // Common Linux Steam locations, tried in this order; the first that is a directory wins.
  const QStringList roots = {
      JoinPath(home, QStringLiteral(".steam/steam")),
      JoinPath(home, QStringLiteral(".local/share/Steam")),
      JoinPath(home, QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam")),
      JoinPath(home, QStringLiteral("snap/steam/common/.local/share/Steam")),
      JoinPath(home, QStringLiteral("Steam")),
  };
  for (const QString& root : roots) {
    if (QFileInfo(root).isDir()) {
      *steam_path = root;
      return true;
    }
  }
  // True with an empty path when a registry.vdf held the key but no folder was found, so callers
  // must check the path and not only the result.
  return key_found;
}

// Scans lines instead of parsing: it takes values of the index keys "1", "2", … in unbroken
// sequence and of every "path" key. Example: `"1" "/a"`, `"3" "/c"`, `"path" "/b"` yield "/a" and
// "/b", since "3" is skipped when "2" never came; expected_key is a char, so after '9' it only
// matches ':' and no two-digit key is taken.
QStringList LibraryFolderCandidates(const QByteArray& vdf_bytes) {
  QStringList candidates;
  char expected_key = '1';
  for (const QByteArray& line : vdf_bytes.split('\n')) {
    const QList<QByteArray> tokens = QuotedTokens(line);
    if (tokens.size() != 2) continue;
    if (tokens[0].size() == 1 && tokens[0][0] == expected_key) {
      ++expected_key;
      candidates.append(QString::fromUtf8(tokens[1]));
    }
    if (tokens[0] == "path") candidates.append(QString::fromUtf8(tokens[1]));
  }
  return candidates;
}

SteamLibraryScan ScanSteamLibraries(const QString& home) {
  SteamLibraryScan scan;
  FolderIdentities seen;
  scan.roots = ListSteamRoots(home);
  for (const QString& root : scan.roots) {
    // Roots are taken first, deduplicated by identity, so a vdf entry naming a root itself is not
    // added again below.
    if (seen.Insert(root)) scan.libraries.insert(root);
  }
  for (const QString& root : scan.roots) {
    const QString steamapps = SteamAppsFolder(root);
    if (steamapps.isEmpty()) continue;
    const QString vdf = ChildIgnoringCase(steamapps, QStringLiteral("libraryfolders.vdf"));
    QByteArray bytes;
    if (vdf.isEmpty() || !ReadWholeFile(vdf, &bytes) || bytes.isEmpty()) continue;
    for (const QString& raw : LibraryFolderCandidates(bytes)) {
      const QString candidate = NormalizeSteamPath(raw);
      // Steam writes absolute paths; a bare word (an app id that happens to follow an index key)
      // must not be resolved against the current directory.
      if (!QDir::isAbsolutePath(candidate)) continue;
      // A path that does not exist is recorded once as a missing library, deduplicated by string
      // only.
      if (!QFileInfo::exists(candidate)) {
        if (!scan.missing_libraries.contains(candidate)) scan.missing_libraries.append(candidate);
        continue;
      }
      // Dropped when the same string is already there or the identity was seen; Insert records the
      // identity otherwise.
      if (scan.libraries.count(candidate) || !seen.Insert(candidate)) continue;
      scan.libraries.insert(candidate);
    }
  }
  return scan;
}

SteamFolderSet ListSteamLibraries(const QString& home) {
  return ScanSteamLibraries(home).libraries;
}

bool ReadSteamAppManifest(const QString& manifest_path, SteamApp* app) {
  QByteArray bytes;
  if (!ReadWholeFile(manifest_path, &bytes)) return false;
  QList<KeyValue> pairs;
  if (!ParseKeyValues(QString::fromUtf8(bytes), &pairs)) return false;
  const KeyValue* state = FindKeyValue(pairs, QStringLiteral("AppState"));
  if (!state || !state->is_block) return false;
  const QString appid = state->ChildValue(QStringLiteral("appid"));
  const QString installdir = state->ChildValue(QStringLiteral("installdir"));
  if (appid.isEmpty() || installdir.isEmpty()) return false;

  // The install folder is <steamapps>/common/<installdir> beside the manifest, with "common"
  // matched in any case and the lower-case name used when none is found.
  const QString folder = QFileInfo(manifest_path).path();
  QString common = ChildIgnoringCase(folder, QStringLiteral("common"));
  if (common.isEmpty()) common = JoinPath(folder, QStringLiteral("common"));
  // cleanPath drops a separator at the end of "installdir", which would hide its folder name.
  const QString install_dir = QDir::cleanPath(JoinPath(common, NormalizeSteamPath(installdir)));
  // A manifest whose install folder is missing or empty yields no app.
  if (!IsNonEmptyDirectory(install_dir)) return false;

  const KeyValue* name = state->Child(QStringLiteral("name"));
  // A missing or block "name" rejects the app; appid goes through toInt, so a non-numeric id
  // becomes 0.
  if (!name || name->is_block) return false;
  app->appid = appid.toInt();
  app->name = name->value;
  app->install_dir = install_dir;
  return true;
}

QList<SteamApp> ListSteamAppsIn(const SteamFolderSet& libraries) {
  static const QString kSkippedManifest = QStringLiteral("appmanifest_228980.acf");
  QList<SteamApp> apps;
  for (const QString& library : libraries) {
    const QString steamapps_folder = SteamAppsFolder(library);
    if (steamapps_folder.isEmpty()) continue;
    const QDir steamapps(steamapps_folder);
    // Manifests are read in file-name order within each library.
    const QStringList manifests =
        steamapps.entryList({QStringLiteral("appmanifest_*.acf")},
                            QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& file : manifests) {
      if (file == kSkippedManifest) continue;
      SteamApp app;
      if (ReadSteamAppManifest(steamapps.filePath(file), &app)) apps.append(app);
    }
  }
  return apps;
}

QList<SteamApp> ListSteamApps(const QString& home) {
  return ListSteamAppsIn(ListSteamLibraries(home));
}

SteamFolderSet FindGameFoldersIn(const SteamFolderSet& libraries, const QString& name, int appid) {
  // With no libraries or an empty name, the input set is returned as it is, unfiltered.
  if (libraries.empty() || name.isEmpty()) return libraries;

  SteamFolderSet folders;
  for (const SteamApp& app : ListSteamAppsIn(libraries)) {
    const bool same_name =
        QFileInfo(app.install_dir).fileName().compare(name, Qt::CaseInsensitive) == 0;
    // A manifest matches by its folder name ignoring case, or by app id when one is given; an
    // appid of 0 matches by name only.
    if (same_name || (appid != 0 && app.appid == appid)) folders.insert(app.install_dir);
  }
  // The folder fallback under steamapps/common runs only when no manifest matched at all.
  if (!folders.empty()) return folders;

  // The folder name is matched ignoring case here too, as the manifests' names are: Linux file
  // systems tell "PalServer" from "PALServer".
  for (const QString& library : libraries) {
    const QString steamapps = SteamAppsFolder(library);
    if (steamapps.isEmpty()) continue;
    const QString common_folder = ChildIgnoringCase(steamapps, QStringLiteral("common"));
    if (common_folder.isEmpty()) continue;
    const QDir common(common_folder);
    for (const QString& entry :
         common.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
      if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
      const QString candidate = common.filePath(entry);
      if (!IsNonEmptyDirectory(candidate)) continue;
      // Repeats are dropped first by string, then by file identity.
      if (folders.count(candidate) || ContainsSameObject(folders, candidate)) continue;
      folders.insert(candidate);
    }
  }
  return folders;
}

SteamFolderSet FindSteamGameFolders(const QString& name, const QString& home, int appid) {
  return FindGameFoldersIn(ListSteamLibraries(home), name, appid);
}

bool IsSameFileObject(const QString& first, const QString& second) {
  FileIdentity a;
  FileIdentity b;
  QString error;
  // A failed query is logged with its path and makes the answer true: two paths count as different
  // only when both identities were read and differ.
  bool queried = true;
  if (!QueryFileIdentity(first, &a, &error)) {
    qCritical().noquote() << "CreateFile failed " + first;
    queried = false;
  }
  if (!QueryFileIdentity(second, &b, &error)) {
    qCritical().noquote() << "CreateFile failed " + second;
    queried = false;
  }
  return !queried || a == b;
}

}  // namespace quillet
