// Small helpers shared by the Windows implementation files of the platform layer: a handle that
// is closed when it goes out of scope, a path as the wide text the W functions take (long paths
// prefixed so that they work beyond 260 characters), the text of a system error code and file
// times as Unix seconds. Included only by the *_windows.cpp files. Any thread.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include <windows.h>

namespace quillet::win {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// `path` with backslashes; an absolute path of 240 characters or more gets the "\\?\" (or
// "\\?\UNC\") prefix, with which the W functions take paths up to 32767 characters.
std::wstring WidePath(const QString& path);
// A wide text as a QString.
QString FromWide(const wchar_t* text);
// The system's text for an error code (GetLastError), without its line break.
QString ErrorText(DWORD code);
// Seconds since 1970-01-01 UTC; 100-nanosecond units since then in `units`, when given.
qint64 UnixSeconds(const FILETIME& time, qint64* units = nullptr);
// Opens the object at `path` itself without reading or writing it: a link or junction at the last
// part is not followed, a folder can be opened too. INVALID_HANDLE_VALUE on failure.
HANDLE OpenEntry(const QString& path, bool follow_link);
// The user a process runs as: its token's TOKEN_USER, as bytes (empty when it cannot be read; the
// process handle needs PROCESS_QUERY_LIMITED_INFORMATION).
std::vector<unsigned char> ProcessUser(HANDLE process);
// Whether `sid` is the user this process runs as.
bool IsCurrentUser(PSID sid);

}  // namespace quillet::win
