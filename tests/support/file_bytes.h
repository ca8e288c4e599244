// Reading a whole file in tests: its bytes, or nothing when it is missing or unreadable (a test
// then fails on the comparison that follows). Any thread.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quillet::test {

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace quillet::test
