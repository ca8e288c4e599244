// Builds real folder trees for the saves tests inside a temporary folder that is removed at the
// end of the test. Test thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quillet::testing {

class FileTree {
 public:
  FileTree();
  // Absolute path of `relative` inside the tree.
  QString Path(const QString& relative = QString()) const;
  // Writes `bytes` to `relative`, creating parent folders; returns the absolute path.
  QString Write(const QString& relative, const QByteArray& bytes);
  QString MakeDir(const QString& relative);
  bool valid() const { return dir_.isValid(); }

 private:
  QTemporaryDir dir_;
};

// Bytes that do not compress (a fixed-seed pseudo-random sequence).
QByteArray RandomBytes(qint64 size, quint32 seed);
// Bytes that compress well (repeated text with some variation).
QByteArray TextBytes(qint64 size);
// A .sav as the game writes it: the two lengths, the magic "PlZ" and the save type, then `size`
// bytes that do not compress.
QByteArray SaveFileBytes(qint64 size, quint32 seed);

}  // namespace quillet::testing
