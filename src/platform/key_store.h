// Small named values the program keeps between runs (the cached device identifier): one file per
// value in a folder under the user's config folder, our counterpart of a registry key. Values are
// replaced atomically. Any thread; callers do not share one value between threads.
#pragma once

#include <QString>

namespace quillet {

class KeyStore {
 public:
  // The folder of the key `key_name` in the user's config folder (created on first write).
  static KeyStore ForKey(const QString& key_name);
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
