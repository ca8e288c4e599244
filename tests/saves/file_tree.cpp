// Temporary folder trees for the saves tests.
#include "saves/file_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

namespace quillet::testing {

FileTree::FileTree() = default;

QString FileTree::Path(const QString& relative) const {
  // An empty relative path gives the tree's root folder itself.
  return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
}

QString FileTree::Write(const QString& relative, const QByteArray& bytes) {
  const QString path = Path(relative);
  // Parent folders are made first; failures of mkpath, open or write are not reported, and the
  // path is returned either way.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  return path;
}

QString FileTree::MakeDir(const QString& relative) {
  const QString path = Path(relative);
  QDir().mkpath(path);
  return path;
}

QByteArray RandomBytes(qint64 size, quint32 seed) {
  QRandomGenerator generator(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  // Each 32-bit word fills four bytes, lowest byte first; the inner bound stops at `size`, so a
  // size of 6 uses two words and keeps two bytes of the second.
  for (qint64 i = 0; i < size; i += 4) {
    const quint32 word = generator.generate();
    for (qint64 j = 0; j < 4 && i + j < size; ++j)
      bytes[i + j] = static_cast<char>(word >> (8 * j));
  }
  return bytes;
}

QByteArray SaveFileBytes(qint64 size, quint32 seed) {
  QByteArray head(12, '\0');
  // Both length fields hold `size` as little-endian 32-bit values, and bytes 8 to 11 take "PlZ1",
  // making a 12-byte head.
  qToLittleEndian<quint32>(static_cast<quint32>(size), head.data());
  qToLittleEndian<quint32>(static_cast<quint32>(size), head.data() + 4);
  head.replace(8, 4, QByteArrayLiteral("PlZ1"));
  return head + RandomBytes(size, seed);
}

QByteArray TextBytes(qint64 size) {
  QByteArray bytes;
  bytes.reserve(size);
  for (int line = 0; bytes.size() < size; ++line) {
    // Multiplying by 7919 modulo 100003 varies the id from line to line, while the level cycles
    // through 0 to 54.
    bytes += "PlayerUId=" + QByteArray::number(line * 7919 % 100003) +
             " Level=" + QByteArray::number(line % 55) + " Name=\"Lamball\" Health=100.000\n";
  }
  // The last line is cut so the result is exactly `size` bytes.
  bytes.truncate(size);
  return bytes;
}

}  // namespace quillet::testing
