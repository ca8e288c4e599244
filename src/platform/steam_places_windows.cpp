// Windows: Steam's registry key, read with RegGetValueW (an expandable value comes expanded); no
// registry files, no default folders.
#include "platform/steam_places.h"

#include "platform/windows_support.h"

#include <vector>

namespace quillet {

bool ReadSteamRegistryKey(QString* steam_path) {
  steam_path->clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, L"SteamPath", RRF_RT_REG_SZ, nullptr, nullptr, &size) ==
          ERROR_SUCCESS &&
      size > 0) {
    std::vector<wchar_t> value(size / sizeof(wchar_t) + 1);
    if (RegGetValueW(key, nullptr, L"SteamPath", RRF_RT_REG_SZ, nullptr, value.data(), &size) ==
        ERROR_SUCCESS)
      *steam_path = QString::fromWCharArray(value.data());
  }
  RegCloseKey(key);
  return true;
}

QStringList SteamRegistryFiles(const QString& /*home*/) { return {}; }

QStringList UsualSteamRoots(const QString& /*home*/) { return {}; }

}  // namespace quillet
