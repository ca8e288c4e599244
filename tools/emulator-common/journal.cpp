// Request journal; see journal.h.
#include "journal.h"

#include <QJsonDocument>

namespace emulator {

Journal::Journal(const QString& path) : file_(path) {
  // If opening fails, the file stays closed and Append keeps entries in memory only, since it
  // checks isOpen.
  if (!path.isEmpty()) file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

qint64 Journal::Append(QJsonObject entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The number is taken under the lock, so the file's lines and entries_ are stored in the same
  // order as their sequence numbers.
  qint64 seq = next_seq_++;
  entry.insert("seq", seq);
  entries_.append(entry);
  if (file_.isOpen()) {
    file_.write(QJsonDocument(entry).toJson(QJsonDocument::Compact));
    file_.write("\n");
    // Flushed for each entry, so the file holds every request as soon as it is journaled.
    file_.flush();
  }
  return seq;
}

QJsonArray Journal::EntriesAfter(qint64 after) const {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonArray result;
  for (const auto& entry : entries_) {
    // A linear scan; EntriesAfter(0) returns every entry because numbering starts at 1.
    if (entry.toObject().value("seq").toInteger() > after) result.append(entry);
  }
  return result;
}

void Journal::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_ = QJsonArray();
  next_seq_ = 1;
  if (file_.isOpen()) file_.resize(0);
}

}  // namespace emulator
