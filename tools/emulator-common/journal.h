// The journal of every request the emulator received: one JSON object per request, numbered from
// 1, kept in memory for the control API and appended as one line to a file. Guarded by a mutex;
// used from every httplib worker thread.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <mutex>

namespace emulator {

class Journal {
 public:
  // `path` may be empty: the journal then lives in memory only.
  explicit Journal(const QString& path);

  // Gives the entry its "seq" and stores it; returns the number.
  qint64 Append(QJsonObject entry);
  // Entries with a sequence number above `after`.
  QJsonArray EntriesAfter(qint64 after) const;
  // Empties the journal (the file too); numbering starts again at 1.
  void Clear();

 private:
  mutable std::mutex mutex_;
  QFile file_;
  QJsonArray entries_;
  qint64 next_seq_ = 1;
};

}  // namespace emulator
