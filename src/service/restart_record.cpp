#include "service/restart_record.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
  if (!EnsurePrivateFolder(QFileInfo(path).absolutePath(), error)) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    *error = QStringLiteral("its mode cannot be set to owner-only");
    file.cancelWriting();
    return false;
  }
  const QByteArray text = QByteArray::number(time) + '\n';
  if (file.write(text) != text.size() || !file.commit()) {
    *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace quillet
