#include "service/restart_record.h"

#include "platform/owner_only_file.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillet {
namespace {

constexpr char kRecordFileName[] = "last-restart";
// The record is one number and a line break; anything longer is not ours.
constexpr qint64 kMaxRecordBytes = 64;

}  // namespace

QString DefaultRestartRecordPath() {
  return QDir(StateDirectory()).filePath(QLatin1String(kRecordFileName));
}

std::optional<qint64> ReadRestartRecord(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.read(kMaxRecordBytes + 1).trimmed();
  if (text.size() > kMaxRecordBytes) return std::nullopt;
  bool ok = false;
  const qint64 time = text.toLongLong(&ok);
  if (!ok || time < 0) return std::nullopt;
  return time;
}

bool WriteRestartRecord(const QString& path, qint64 time, QString* error) {
  // Owner-only, in a folder made private, replaced only when complete.
  return WriteFileAtomically(path, QByteArray::number(time) + '\n', FileModeRule::kOwnerOnly,
                             error);
}

}  // namespace quillet
