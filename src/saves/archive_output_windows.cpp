// Windows: the check of what stands at the path (opened as itself, so a link or junction is seen
// and a device is never read), the archive written under "<name>.XXXXXX" beside the output, and
// the rename that replaces only what was checked (MoveFileExW without replacing for an absent
// path; for a file, the same volume and file index checked again right before the rename).
#include "saves/archive_output.h"

#include "platform/windows_support.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace quillet {
namespace {

// Windows gives error codes as DWORD values, so this takes a DWORD where the Linux version takes
// errno.
QString SystemError(DWORD code) { return win::ErrorText(code); }

std::wstring Wide(const QString& path) { return win::WidePath(path); }

// fd_ stores the HANDLE as an integer, and -1 marks it as closed.
HANDLE AsHandle(qintptr value) { return reinterpret_cast<HANDLE>(value); }

// The names Windows keeps for devices in every folder, whatever follows a "." or a ":".
bool IsDeviceName(const QString& path) {
  static const QStringList kDevices = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                       QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                       QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
                                       QStringLiteral("CLOCK$")};
  QString name = QFileInfo(path).fileName();
  // Only the part before the first "." and then before the first ":" is compared. For example "Con
  // .tar.gz" becomes "Con ", which trims to "CON" and so counts as a device.
  name =
      name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
  name =
      name.left(name.indexOf(QLatin1Char(':')) < 0 ? name.size() : name.indexOf(QLatin1Char(':')));
  name = name.trimmed().toUpper();
  if (kDevices.contains(name)) return true;
  // COM1-COM9 and LPT1-LPT9, also with the superscript digits Windows accepts.
  if (name.size() == 4 &&
      (name.startsWith(QLatin1String("COM")) || name.startsWith(QLatin1String("LPT")))) {
    // Only a fourth character of 1 to 9 or a superscript ¹ ² ³ makes a device, so "COM0" and
    // "LPT10" are ordinary names.
    const char16_t digit = name[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' ||
           digit == u'\u00b3';
  }
  return false;
}

// "\\.\..." and "\\?\..." device namespace paths other than a plain "\\?\C:\..." file path.
bool IsDevicePath(const QString& path) {
  const QString native = QDir::toNativeSeparators(path);
  // Any "\\.\" path is refused without looking further.
  if (native.startsWith(QLatin1String("\\\\.\\"))) return true;
  if (native.startsWith(QLatin1String("\\\\?\\"))) {
    const QString rest = native.mid(4);
    // After "\\?\", a drive letter with more after it ("C:\x") or a "UNC\" share is a file path.
    // Anything else, such as "\\?\GLOBALROOT\...", counts as a device.
    return !(rest.size() > 2 && rest[1] == QLatin1Char(':')) &&
           !rest.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive);
  }
  return false;
}

// When found is false, error holds the GetLastError code. Attributes, volume and index stay zero
// unless the entry is a disk file whose information could be read.
struct EntryLook {
  bool found = false;
  DWORD error = ERROR_SUCCESS;
  bool disk = true;
  DWORD attributes = 0;
  quint64 volume = 0;
  quint64 index = 0;
};

// What stands at `path`, opened as itself without reading or writing it.
EntryLook LookAt(const QString& path) {
  EntryLook look;
  // FILE_READ_ATTRIBUTES opens the entry without reading its contents. OPEN_REPARSE_POINT opens a
  // link or junction itself instead of its target. BACKUP_SEMANTICS lets a folder be opened. The
  // wide sharing lets a file that others hold open still be looked at.
  HANDLE handle =
      CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    look.error = GetLastError();
    return look;
  }
  look.found = true;
  look.disk = GetFileType(handle) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  if (look.disk && GetFileInformationByHandle(handle, &info)) {
    look.attributes = info.dwFileAttributes;
    look.volume = info.dwVolumeSerialNumber;
    // The two 32-bit halves make up the file's 64-bit index, which identifies it on its volume.
    look.index = (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  CloseHandle(handle);
  return look;
}

bool StillAsChecked(const QString& path, const ArchiveOutputCheck& checked) {
  const EntryLook look = LookAt(path);
  // Only ERROR_FILE_NOT_FOUND counts as absent here, and only when Open also found the path
  // absent.
  if (!look.found) return look.error == ERROR_FILE_NOT_FOUND && !checked.exists;
  // Open stored the volume serial and file index in the device and inode fields, so a file put in
  // its place fails this test.
  return checked.exists && look.disk &&
         !(look.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         look.volume == checked.device && look.index == checked.inode;
}

}  // namespace

ArchiveOutputCheck CheckArchiveOutput(const QString& path) {
  ArchiveOutputCheck check;
  if (path.isEmpty()) {
    check.reason = QStringLiteral("no output path was given");
    return check;
  }
  // Device names are refused from the path text alone, before anything is opened.
  if (IsDevicePath(path) || IsDeviceName(path)) {
    check.exists = true;
    check.reason = QStringLiteral("%1 is a device").arg(path);
    return check;
  }
  const EntryLook look = LookAt(path);
  if (look.found) {
    check.exists = true;
    // A non-disk entry is refused first, then a link or junction, then a folder. A reparse point
    // that is also a folder is reported as a link.
    if (!look.disk)
      check.reason = QStringLiteral("%1 is a device").arg(path);
    else if (look.attributes & FILE_ATTRIBUTE_REPARSE_POINT)
      check.reason = QStringLiteral(
                         "%1 is a symbolic link or junction; the archive is not written through "
                         "links")
                         .arg(path);
    else if (look.attributes & FILE_ATTRIBUTE_DIRECTORY)
      check.reason = QStringLiteral("%1 is a folder").arg(path);
    if (!check.reason.isEmpty()) return check;
    check.device = look.volume;
    check.inode = look.index;
    check.ok = true;
    return check;
  }
  // A missing folder along the path also counts as absent here, so the folder check below gives
  // the reason.
  if (look.error != ERROR_FILE_NOT_FOUND && look.error != ERROR_PATH_NOT_FOUND) {
    check.reason = QStringLiteral("%1 cannot be looked at: %2").arg(path, SystemError(look.error));
    return check;
  }
  const QString folder = QFileInfo(path).absolutePath();
  const EntryLook folder_look = LookAt(folder);
  if (!folder_look.found) {
    check.reason =
        folder_look.error == ERROR_FILE_NOT_FOUND || folder_look.error == ERROR_PATH_NOT_FOUND
            ? QStringLiteral("the folder %1 does not exist").arg(folder)
            : QStringLiteral("the folder %1 cannot be looked at: %2")
                  .arg(folder, SystemError(folder_look.error));
    return check;
  }
  // The folder must be a disk entry with the directory attribute. A junction to a folder passes
  // this test.
  if (!folder_look.disk || !(folder_look.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    check.reason = QStringLiteral("%1 is not a folder").arg(folder);
    return check;
  }
  check.ok = true;
  return check;
}

ArchiveOutputFile::ArchiveOutputFile(const QString& path) : path_(path) {}

ArchiveOutputFile::~ArchiveOutputFile() { Cancel(); }

bool ArchiveOutputFile::Fail(const QString& reason) {
  if (error_.isEmpty()) error_ = reason;
  return false;
}

bool ArchiveOutputFile::Open() {
  checked_ = CheckArchiveOutput(path_);
  if (!checked_.ok) return Fail(checked_.reason);
  // Created new (never an existing file or a link), beside the output, under a random name.
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Starting at ERROR_FILE_EXISTS enters the loop. Only a name that is already taken leads to
  // another try, up to 100 random six-letter names.
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    QString name = path_ + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
      name += QLatin1Char(
          kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters) - 1)]);
    // CREATE_NEW fails on any existing name, link or not. A share mode of 0 keeps others from
    // opening the file while it is written, and no security attributes leaves it the folder's
    // inherited rights.
    HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      fd_ = reinterpret_cast<qintptr>(handle);
      temporary_path_ = name;
      return true;
    }
    error = GetLastError();
    // Both codes mean the name was taken, so both lead to another try.
    if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
  }
  return Fail(
      QStringLiteral("the archive cannot be created beside %1: %2").arg(path_, SystemError(error)));
}

bool ArchiveOutputFile::Write(const char* data, qint64 size) {
  if (fd_ < 0) return Fail(QStringLiteral("the archive is not open"));
  qint64 written = 0;
  while (written < size) {
    // WriteFile takes a DWORD count, so each call writes at most 1 GiB. For example, 3 GiB takes
    // at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<qint64>(size - written, 1 << 30));
    DWORD done = 0;
    // A call that writes nothing counts as a failure, so the loop cannot spin forever.
    if (!WriteFile(AsHandle(fd_), data + written, chunk, &done, nullptr) || done == 0) {
      return Fail(
          QStringLiteral("writing the archive failed: %1").arg(SystemError(GetLastError())));
    }
    written += done;
  }
  return true;
}

bool ArchiveOutputFile::Seek(qint64 offset) {
  if (fd_ < 0) return Fail(QStringLiteral("the archive is not open"));
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(AsHandle(fd_), to, nullptr, FILE_BEGIN))
    return Fail(
        QStringLiteral("seeking in the archive failed: %1").arg(SystemError(GetLastError())));
  return true;
}

bool ArchiveOutputFile::CloseTemporary() {
  const HANDLE handle = AsHandle(fd_);
  // fd_ is cleared before any step that can fail, so Cancel never closes the handle twice.
  // temporary_path_ is kept, so a failed commit still deletes the file.
  fd_ = -1;
  // As on Linux: only an archive that replaces a file is flushed before the rename.
  if (checked_.exists && !FlushFileBuffers(handle)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    return Fail(QStringLiteral("finishing the archive failed: %1").arg(SystemError(error)));
  }
  if (!CloseHandle(handle))
    return Fail(
        QStringLiteral("finishing the archive failed: %1").arg(SystemError(GetLastError())));
  return true;
}

bool ArchiveOutputFile::Commit() {
  // A failure in Write or Seek also blocks the commit. Fail keeps the first reason, so error()
  // reports that earlier failure.
  if (!error_.isEmpty() || fd_ < 0) return Fail(QStringLiteral("the archive is not open"));
  if (!CloseTemporary()) return false;
  const QString changed =
      QStringLiteral("%1 was changed while the archive was written; it was left as it is")
          .arg(path_);
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to the disk.
  DWORD flags = MOVEFILE_WRITE_THROUGH;
  if (checked_.exists) {
    // The file found by Open is checked again just before the move. A link, folder or other file
    // now standing there leaves the output untouched.
    if (!StillAsChecked(path_, checked_)) return Fail(changed);
    flags |= MOVEFILE_REPLACE_EXISTING;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails where a name appeared meanwhile.
  if (!MoveFileExW(Wide(temporary_path_).c_str(), Wide(path_).c_str(), flags)) {
    const DWORD error = GetLastError();
    // Either code means a name appeared at the absent path since Open.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Fail(changed);
    return Fail(
        QStringLiteral("the archive cannot be renamed to %1: %2").arg(path_, SystemError(error)));
  }
  // Once moved, the archive no longer stands under the temporary name. Clearing it keeps Cancel
  // and the destructor from deleting anything.
  temporary_path_.clear();
  return true;
}

void ArchiveOutputFile::Cancel() {
  if (fd_ >= 0) {
    CloseHandle(AsHandle(fd_));
    fd_ = -1;
  }
  if (!temporary_path_.isEmpty()) {
    // The temporary file is deleted whether or not it is complete. The output path is never
    // touched here.
    DeleteFileW(Wide(temporary_path_).c_str());
    temporary_path_.clear();
  }
}

}  // namespace quillet
