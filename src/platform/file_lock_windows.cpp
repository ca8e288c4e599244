// Windows implementation of FileLock: LockFileEx on the first byte far beyond the note, so that
// the note stays readable to whoever finds the lock taken. The file is opened as itself (a link
// or junction there is refused) and must be a plain file on a disk.
#include "platform/file_lock.h"

#include "platform/windows_support.h"

namespace quillet {
namespace {

constexpr DWORD kMaxNoteBytes = 256;
// The locked byte: past any note, so that reading the note never meets the lock.
constexpr DWORD kLockedOffsetHigh = 1;

HANDLE AsHandle(qintptr value) { return reinterpret_cast<HANDLE>(value); }

QByteArray ReadNote(HANDLE file) {
  char buffer[kMaxNoteBytes];
  OVERLAPPED at{};
  DWORD got = 0;
  if (!ReadFile(file, buffer, sizeof buffer, &got, &at)) return QByteArray();
  return QByteArray(buffer, static_cast<qsizetype>(got)).trimmed();
}

}  // namespace

FileLock::Attempt FileLock::TryTake(const QString& path, const QByteArray& note,
                                    std::unique_ptr<FileLock>* lock, QByteArray* holder_note,
                                    QString* error) {
  win::Handle file(CreateFileW(win::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr));
  if (!file.valid()) {
    *error = QStringLiteral("%1 cannot be opened: %2").arg(path, win::ErrorText(GetLastError()));
    return Attempt::kError;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    *error = QStringLiteral("%1 is not a plain file").arg(path);
    return Attempt::kError;
  }
  OVERLAPPED region{};
  region.OffsetHigh = kLockedOffsetHigh;
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                  &region)) {
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
      if (holder_note) *holder_note = ReadNote(file.get());
      return Attempt::kBusy;
    }
    *error = QStringLiteral("%1 cannot be locked: %2").arg(path, win::ErrorText(code));
    return Attempt::kError;
  }
  // The note only names the holder to others; the lock holds without it.
  const QByteArray text = note.left(kMaxNoteBytes);
  OVERLAPPED start{};
  DWORD written = 0;
  SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
  SetEndOfFile(file.get());
  WriteFile(file.get(), text.constData(), static_cast<DWORD>(text.size()), &written, &start);
  lock->reset(new FileLock(reinterpret_cast<qintptr>(file.Release())));
  return Attempt::kTaken;
}

FileLock::~FileLock() {
  // Closing the handle frees the lock.
  if (handle_ >= 0) CloseHandle(AsHandle(handle_));
}

}  // namespace quillet
