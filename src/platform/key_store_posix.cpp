/*
 * Keeps each named value as one file in the key's folder, read as UTF-8 and written through an
 * owner-only atomic replace.
 */
#include "platform/key_store.h"

#include "platform/owner_only_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quillet {
namespace {
// Values are short texts; anything larger is not ours.
constexpr qint64 kMaxValueBytes = 4096;

// Accepts only a name that stays a single entry of the key's folder: not empty, not "." or "..",
// with no slash, backslash or control character.
bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) return false;
  return true;
}
}  // namespace

KeyStore KeyStore::ForKey(const QString& key_name) {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // Falls back to ~/.config when Qt reports no config location.
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return KeyStore(QDir(base).filePath(QStringLiteral("quillet/keys/") + key_name));
}

QString KeyStore::FilePath(const QString& name) const { return QDir(directory_).filePath(name); }

bool KeyStore::ReadValue(const QString& name, QString* value) const {
  if (!IsPlainName(name)) return false;
  QFile file(FilePath(name));
  // A file over 4096 bytes counts as unreadable and leaves value untouched.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxValueBytes) return false;
  *value = QString::fromUtf8(file.readAll());
  return true;
}

bool KeyStore::WriteValue(const QString& name, const QString& value) const {
  if (!IsPlainName(name)) return false;
  QString error;
  if (WriteFileAtomically(FilePath(name), value.toUtf8(), FileModeRule::kOwnerOnly, &error))
    return true;
  qWarning().noquote() << "A stored value cannot be written:" << error;
  return false;
}

}  // namespace quillet
