// Builds ZIP archives for tests with an independent writer (Python's zipfile module), so that our
// reader is checked against archives it did not make. Test thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillet::testing {

struct ZipFixtureEntry {
  QString name;
  QByteArray data;
  bool stored = false;  // deflated otherwise
};

// The archive's bytes; empty (and a test failure) when python3 cannot build it.
QByteArray MakeZip(const QList<ZipFixtureEntry>& entries);

}  // namespace quillet::testing
