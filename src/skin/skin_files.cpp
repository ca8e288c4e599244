/*
 * Keeps the process's skin archive behind a mutex. Readers take a shared_ptr copy under the lock
 * and read without it. A concurrent Set or Clear therefore only swaps the pointer and does not
 * free an archive that is still being read.
 */
#include "skin/skin_files.h"

#include "skin/zip_reader.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace quillet {
namespace {

struct SkinState {
  QMutex lock;
  std::shared_ptr<const ZipReader> archive;
};

SkinState& State() {
  static SkinState* state = new SkinState;  // never destroyed: reads may race with exit
  return *state;
}

std::shared_ptr<const ZipReader> CurrentArchive() {
  QMutexLocker locker(&State().lock);
  return State().archive;
}

}  // namespace

bool SetSkinArchive(const QByteArray& archive) {
  // Opening happens outside the lock. A failed open also drops any archive set earlier.
  auto reader = std::make_shared<ZipReader>();
  const bool opened = reader->Open(archive);
  QMutexLocker locker(&State().lock);
  State().archive = opened ? std::move(reader) : nullptr;
  return opened;
}

void ClearSkinArchive() {
  QMutexLocker locker(&State().lock);
  State().archive.reset();
}

bool HasSkinArchive() { return CurrentArchive() != nullptr; }

QByteArray ReadSkinFile(const QString& name) {
  QByteArray bytes;
  if (name.isEmpty()) return bytes;
  if (const auto archive = CurrentArchive()) archive->Read(name, &bytes);
  // A missing or empty archive entry falls through to the disk.
  if (!bytes.isEmpty()) return bytes;

  QString path = name;
  // Backslashes are turned into slashes before the name is opened on disk.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  return bytes;
}

}  // namespace quillet
