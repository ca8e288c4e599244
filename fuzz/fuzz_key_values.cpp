// Steam's KeyValues files as the Steam locator reads them: registry.vdf (Registry/HKCU/Software/
// Valve/Steam/SteamPath), appmanifest_*.acf (AppState's appid, name, installdir) and
// libraryfolders.vdf (both its KeyValues tree and the line rules of LibraryFolderCandidates).
#include "fuzz_support.h"
#include "saves/key_values.h"
#include "saves/steam_locator.h"

namespace {

using quillet::KeyValue;

// Requires that NormalizeSteamPath never leaves a backslash in its result, whatever raw text it is
// given.
void CheckPath(const QString& raw) {
  quillet::fuzz::Require(!quillet::NormalizeSteamPath(raw).contains(QLatin1Char('\\')),
                         "a normalized Steam path holds no backslash");
}

// Follows Registry, then HKCU, Software, Valve and Steam, and returns at the first step that is
// missing or is a plain value, so only a whole chain of blocks reaches the SteamPath check.
void WalkRegistry(const QList<KeyValue>& pairs) {
  const KeyValue* node = quillet::FindKeyValue(pairs, QStringLiteral("Registry"));
  for (const char* name : {"HKCU", "Software", "Valve", "Steam"}) {
    if (!node || !node->is_block) return;
    node = node->Child(QString::fromLatin1(name));
  }
  if (node && node->is_block) CheckPath(node->ChildValue(QStringLiteral("SteamPath")));
}

void WalkManifest(const QList<KeyValue>& pairs) {
  const KeyValue* state = quillet::FindKeyValue(pairs, QStringLiteral("AppState"));
  if (!state || !state->is_block) return;
  // The appid and the name are only read, to run their accessors on any tree; installdir alone
  // gets the path check.
  static_cast<void>(state->ChildValue(QStringLiteral("appid")).toInt());
  CheckPath(state->ChildValue(QStringLiteral("installdir")));
  const KeyValue* name = state->Child(QStringLiteral("name"));
  if (name && !name->is_block) static_cast<void>(name->value.size());
}

void WalkLibraries(const QList<KeyValue>& pairs) {
  const KeyValue* folders = quillet::FindKeyValue(pairs, QStringLiteral("libraryfolders"));
  if (!folders || !folders->is_block) return;
  // Each direct child of libraryfolders is taken as one library, and its path is checked.
  for (const KeyValue& library : folders->children) CheckPath(library.ChildValue("path"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = quillet::fuzz::Bytes(data, size);
  QList<KeyValue> pairs;
  QString error;
  // The tree walks run only on an accepted parse, but the line rules at the end read the raw bytes
  // whatever the parse gave.
  if (quillet::ParseKeyValues(QString::fromUtf8(bytes), &pairs, &error)) {
    WalkRegistry(pairs);
    WalkManifest(pairs);
    WalkLibraries(pairs);
  } else {
    quillet::fuzz::Require(!error.isEmpty() && pairs.isEmpty(),
                           "a refused text names its reason and gives no pairs");
  }
  for (const QString& candidate : quillet::LibraryFolderCandidates(bytes)) CheckPath(candidate);
  return 0;
}
