// The process table scan.
#include "platform/running_programs.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace quillet {
namespace {

// Longer command lines are cut here: only the first argument is needed.
constexpr qint64 kMaxCommandLineBytes = 64 * 1024;
// The kernel keeps a process's short command name to 15 characters.
constexpr int kCommandNameLength = 15;

QByteArray ReadSmall(const QString& path, qint64 max_bytes) {
  QFile file(path);
  // /proc files report a size of 0: read until the end or the limit.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return QByteArray();
  return file.read(max_bytes);
}

QString LastComponent(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

}  // namespace

QStringList FindRunningPrograms(const QStringList& names, const QString& proc_root) {
  QStringList found;
  const QDir root(proc_root);
  const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries) {
    bool numeric = false;
    entry.toULongLong(&numeric);
    if (!numeric) continue;
    const QString process = root.filePath(entry);
    const QByteArray command_line =
        ReadSmall(process + QStringLiteral("/cmdline"), kMaxCommandLineBytes);
    const QString first = LastComponent(QString::fromUtf8(command_line.left(
        command_line.indexOf('\0') < 0 ? command_line.size() : command_line.indexOf('\0'))));
    const QString command_name =
        QString::fromUtf8(ReadSmall(process + QStringLiteral("/comm"), 256)).trimmed();
    for (const QString& name : names) {
      if (found.contains(name)) continue;
      const bool by_argument = !first.isEmpty() && first.compare(name, Qt::CaseInsensitive) == 0;
      const bool by_command =
          !command_name.isEmpty() && command_name == name.left(kCommandNameLength);
      if (by_argument || by_command) found << name;
    }
  }
  QStringList ordered;
  for (const QString& name : names)
    if (found.contains(name)) ordered << name;
  return ordered;
}

QStringList GameClientPrograms() { return {QStringLiteral("Palworld-Win64-Shipping.exe")}; }

QStringList LocalServerPrograms() { return {QStringLiteral("PalServer-Linux-Shipping")}; }

}  // namespace quillet
