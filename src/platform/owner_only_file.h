// Writing our files so that only their owner can read them: a file replaces the
// old one only when completely written (a temporary file beside it, renamed over it), and the
// folders it needs are created owner-only (0700). Any thread; callers do not share a path.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

enum class FileModeRule {
  kOwnerOnly,         // the file is 0600 after every write and its folder 0700, narrowed when
                      // it exists with a wider mode; a linked folder or another user's is refused
                      // (the local settings file in the state folder)
  kOwnerOnlyWhenNew,  // a new file is 0600; a replaced file keeps its mode (an exported file)
};

// Creates `folder` and every missing folder above it with mode 0700; folders that exist keep
// their mode. False with `error` when a folder cannot be made.
bool EnsureOwnerOnlyFolder(const QString& folder, QString* error);

// Writes `bytes` to `path` through a temporary file in the same folder (created as above when
// missing; for kOwnerOnly also made private with EnsurePrivateFolder). On failure `path` is left as
// it was and `error` says why.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, FileModeRule rule,
                         QString* error);

}  // namespace quillet
