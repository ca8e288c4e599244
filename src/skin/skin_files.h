// The skin file reader: the bytes of a named file of the skin archive, else of a disk file of that
// name (relative names against the current folder), else nothing. The archive is set once at
// start-up; reads are safe from any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

// Makes `archive` the process's skin. Returns false when the bytes are not a readable ZIP archive;
// no archive is set then, and every read falls back to disk files.
bool SetSkinArchive(const QByteArray& archive);
// Forgets the archive (tests, and the end of the process).
void ClearSkinArchive();
bool HasSkinArchive();

// The named file's bytes, or an empty result. `name` may use "\" or "/" and any letter case for
// the archive lookup.
QByteArray ReadSkinFile(const QString& name);

}  // namespace quillet
