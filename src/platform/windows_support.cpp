/*
 * Implements the Windows helpers: paths in long-path form, error text, file times, opening an
 * entry itself, and reading and comparing the user a process runs as. IsCurrentUser reads this
 * process's user on its first call and compares every later SID against it.
 */
#include "platform/windows_support.h"

#include <QDir>

namespace quillet::win {

std::wstring WidePath(const QString& path) {
  QString native = QDir::toNativeSeparators(path);
  constexpr qsizetype kLongPath = 240;
  // Only long paths that are not yet prefixed change, and short or relative ones pass through. UNC
  // paths swap their two leading backslashes for "\\?\UNC\". Drive paths are cleaned first,
  // because the prefix turns off the system's own handling of "." and "..".
  if (native.size() >= kLongPath && !native.startsWith(QLatin1String("\\\\?\\"))) {
    if (native.startsWith(QLatin1String("\\\\")))
      native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
    else if (native.size() > 2 && native[1] == QLatin1Char(':'))
      native = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(QDir::cleanPath(native));
  }
  return native.toStdWString();
}

QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

QString ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  QString text = length > 0
                     ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed()
                     : QStringLiteral("system error %1").arg(code);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so it is freed with
  // LocalFree; when the call fails the buffer stays null.
  if (buffer) LocalFree(buffer);
  return text;
}

qint64 UnixSeconds(const FILETIME& time, qint64* units) {
  // FILETIME counts 100-nanosecond units since 1601-01-01.
  constexpr qint64 kUnitsFrom1601To1970 = 116444736000000000LL;
  const qint64 since_1601 =
      static_cast<qint64>((static_cast<quint64>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // Half a second before 1970 gives -5000000 units, and the return rounds that down to -1 rather
  // than toward zero.
  const qint64 since_1970 = since_1601 - kUnitsFrom1601To1970;
  if (units) *units = since_1970;
  // Rounded down, also before 1970.
  return since_1970 >= 0 ? since_1970 / 10000000 : -((-since_1970 + 9999999) / 10000000);
}

HANDLE OpenEntry(const QString& path, bool follow_link) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (!follow_link) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

std::vector<unsigned char> ProcessUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  const Handle owned(token);
  DWORD size = 0;
  // This first call only asks for the size. A size of zero means the token could not be queried,
  // and an empty result is returned.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

bool IsCurrentUser(PSID sid) {
  // The user is read once per process; if that read fails, every call answers false.
  static const std::vector<unsigned char> own = ProcessUser(GetCurrentProcess());
  return sid && !own.empty() && IsValidSid(sid) &&
         EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(own.data())->User.Sid);
}

}  // namespace quillet::win
