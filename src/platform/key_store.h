// Small named values the program keeps between runs (the cached device identifier). On Linux one
// file per value in a folder under the user's config folder, our counterpart of a registry key,
// each value replaced atomically; on Windows string values of a registry key, the key named
// "HKEY_LOCAL_MACHINE\..." or "HKEY_CURRENT_USER\...". Any thread; callers do not share one value
// between threads.
#pragma once

#include <QString>

namespace quillet {

class KeyStore {
 public:
  // The key `key_name`: a folder in the user's config folder (Linux), or
  // HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\<key_name> (Windows); created
  // on first write.
  static KeyStore ForKey(const QString& key_name);
  // `directory` is the key's folder on Linux and its full registry path on Windows.
  explicit KeyStore(const QString& directory) : directory_(directory) {}

  // False when the value is missing or cannot be read; `value` is then untouched.
  bool ReadValue(const QString& name, QString* value) const;
  // Replaces the value atomically; false when the folder or the file cannot be written.
  bool WriteValue(const QString& name, const QString& value) const;

  const QString& directory() const { return directory_; }

 private:
  QString FilePath(const QString& name) const;
  QString directory_;
};

}  // namespace quillet
