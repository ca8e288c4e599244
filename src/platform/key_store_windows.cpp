// Windows: values of a registry key, read and written with RegGetValueW and RegSetKeyValueW.
#include "platform/key_store.h"

#include "platform/windows_support.h"

#include <QDebug>

#include <string>

namespace quillet {
namespace {

// Values are short texts; anything larger is not ours.
constexpr DWORD kMaxValueBytes = 4096;

// A value name may hold any character but a backslash or a control character; apart from that only
// an empty name is refused.
bool IsPlainName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (c == QLatin1Char('\\') || c.unicode() < 0x20) return false;
  return true;
}

// The root and the key below it; false for a path under another root.
bool SplitKeyPath(const QString& path, HKEY* root, std::wstring* key) {
  static const struct {
    const char* name;
    HKEY root;
  } kRoots[] = {{"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
                {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER}};
  for (const auto& candidate : kRoots) {
    const QString prefix = QString::fromLatin1(candidate.name);
    // The prefix matches without regard to case and must be followed by a key:
    // "hkey_current_user\Software\x" gives HKEY_CURRENT_USER and "Software\x", while
    // "HKEY_CURRENT_USER\" alone is refused.
    if (path.startsWith(prefix, Qt::CaseInsensitive) && path.size() > prefix.size()) {
      *root = candidate.root;
      *key = path.mid(prefix.size()).toStdWString();
      return true;
    }
  }
  return false;
}

}  // namespace

KeyStore KeyStore::ForKey(const QString& key_name) {
  return KeyStore(
      QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\") +
      key_name);
}

QString KeyStore::FilePath(const QString& name) const {
  return directory_ + QLatin1Char('\\') + name;
}

bool KeyStore::ReadValue(const QString& name, QString* value) const {
  HKEY root = nullptr;
  std::wstring key;
  if (!IsPlainName(name) || !SplitKeyPath(directory_, &root, &key)) return false;
  // The buffer holds 2048 wide characters, 4096 bytes; a longer value makes RegGetValueW fail, and
  // RRF_RT_REG_SZ refuses any value that is not a plain string, so both read as missing.
  wchar_t buffer[kMaxValueBytes / sizeof(wchar_t)] = {};
  DWORD size = sizeof buffer;
  const std::wstring value_name = name.toStdWString();
  if (RegGetValueW(root, key.c_str(), value_name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return false;
  *value = QString::fromWCharArray(buffer);
  return true;
}

bool KeyStore::WriteValue(const QString& name, const QString& value) const {
  HKEY root = nullptr;
  std::wstring key;
  if (!IsPlainName(name) || !SplitKeyPath(directory_, &root, &key)) return false;
  HKEY opened = nullptr;
  // Creates the key when it is missing, else opens it, with only the right to set values.
  LSTATUS status =
      RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr);
  if (status == ERROR_SUCCESS) {
    const std::wstring text = value.toStdWString();
    status = RegSetValueExW(opened, name.toStdWString().c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
  }
  // status holds the first failure, of creating the key or of setting the value.
  if (status == ERROR_SUCCESS) return true;
  // FilePath serves only to name the value in this message.
  qWarning().noquote() << "A stored value cannot be written:" << FilePath(name) << ':'
                       << win::ErrorText(static_cast<DWORD>(status));
  return false;
}

}  // namespace quillet
