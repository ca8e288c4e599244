// Windows: the operating-system string from the registry's "Windows Desktop Search" version or
// the system's version numbers, with the word-size mark of a 32-bit process on 64-bit Windows; the
// tick count from GetTickCount.
#include "platform/system_info.h"

#include "platform/windows_support.h"

namespace quillet {
namespace {

// HKLM\SOFTWARE\Microsoft\Windows Desktop Search "Version" through one registry view; empty
// when it cannot be read.
QString DesktopSearchVersion(REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows Desktop Search", 0,
                    KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
    return QString();
  wchar_t buffer[256] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, L"Version", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return QString();
  return QString::fromWCharArray(buffer);
}

// The system's own version numbers, "major.minor.build" (RtlGetVersion does not follow the
// program's compatibility settings as GetVersionEx does).
QString SystemVersionNumbers() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto get_version = ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(
                                       GetProcAddress(ntdll, "RtlGetVersion")))
                                 : nullptr;
  if (!get_version || get_version(&info) != 0) return QStringLiteral("0.0.0");
  return QStringLiteral("%1.%2.%3")
      .arg(info.dwMajorVersion)
      .arg(info.dwMinorVersion)
      .arg(info.dwBuildNumber);
}

}  // namespace

QByteArray SystemInfo::OperatingSystemString() {
  static const QByteArray text = [] {
    QString version = DesktopSearchVersion(KEY_WOW64_64KEY);
    if (version.isEmpty() || version == QLatin1String("0")) version = DesktopSearchVersion(0);
    if (version.isEmpty() || version == QLatin1String("0")) version = SystemVersionNumbers();
    // "x64" for a 32-bit process on 64-bit Windows, "x86" for any other process; nothing when
    // the system cannot tell.
    QString mark;
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64))
      mark = wow64 ? QStringLiteral("x64") : QStringLiteral("x86");
    return FormatOperatingSystemString(QStringLiteral("windows"), version, mark);
  }();
  return text;
}

DeviceIdSources SystemDeviceIdSources() {
  DeviceIdSources sources;
  sources.list_adapters = [] { return SystemNetworkAdapters(); };
  sources.tick_count = [] { return static_cast<quint32>(GetTickCount()); };
  return sources;
}

}  // namespace quillet
