// Where an archive may be written, and the writing of it. The output path must be absent or a
// regular file that is not a link: a device, a FIFO, a socket, a folder or a link (looked at
// without following the last part of the path) is refused with its reason before anything is
// written; on Windows also a junction, a device name (CON, NUL, COM1, ...) and a "\\.\" path.
// On Linux the archive is written owner-only (0600) as an unnamed file in the output's folder
// (O_TMPFILE; a named one where the file system has none) and given a temporary name
// "<name>.XXXXXX" once complete; on Windows it is written under that name from the start, with the
// rights of the folder it is in. Only then is it renamed over the output. That rename replaces
// only what was checked when the output was opened: the absent path (never a file that appeared
// meanwhile) or that same regular file (never a link, device or other file put in its place).
// Any thread; one object is used by one thread.
#pragma once

#include <QString>

namespace quillet {

// What stands at an output path, looked at without following a link at its last part.
struct ArchiveOutputCheck {
  bool ok = false;
  QString reason;       // why the path cannot be written, naming it (empty when ok)
  bool exists = false;  // a regular file stands there (ok) or something else (not ok)
  quint64 device = 0;   // the regular file's identity, when one exists
  quint64 inode = 0;
};

// Ok for an absent path in an existing folder and for a regular file that is not a link.
ArchiveOutputCheck CheckArchiveOutput(const QString& path);

class ArchiveOutputFile {
 public:
  explicit ArchiveOutputFile(const QString& path);
  ~ArchiveOutputFile();  // an archive not committed is removed
  ArchiveOutputFile(const ArchiveOutputFile&) = delete;
  ArchiveOutputFile& operator=(const ArchiveOutputFile&) = delete;

  // Checks the output path and creates the (unnamed) temporary file in its folder, owner-only.
  bool Open();
  bool Write(const char* data, qint64 size);
  bool Seek(qint64 offset);
  // Renames the archive to the output path, if that is still what Open found there. When it
  // replaces a file, the archive is flushed to the disk before the rename and its folder's entry
  // after it.
  bool Commit();
  // Removes the temporary file; the output path is left as it was.
  void Cancel();

  const QString& path() const { return path_; }
  const QString& error() const { return error_; }

 private:
  bool Fail(const QString& reason);
  bool CloseTemporary();

  QString path_;
  QString temporary_path_;
  ArchiveOutputCheck checked_;
  qintptr fd_ = -1;  // a file descriptor on Linux, a HANDLE on Windows
  QString error_;
};

}  // namespace quillet
