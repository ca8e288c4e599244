// Reads the entries of a ZIP archive held in memory: stored and deflated entries, no encryption,
// no ZIP64. Entry names are matched ignoring letter case, with "\" taken as "/". The reader does
// not change after Open, so any thread may read entries from it at the same time.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quillet {

class ZipReader {
 public:
  // Takes the archive's bytes (QByteArray::fromRawData is fine for data that lives forever).
  // Returns false and holds no entries when the bytes are not a ZIP archive we can read.
  bool Open(const QByteArray& archive);
  bool IsOpen() const { return open_; }

  bool Contains(const QString& name) const;
  // Fills `out` with the entry's bytes. False when the entry is missing, or its data is damaged
  // (bad header, inflate error, size or checksum mismatch) or uses a method or feature we do not
  // read; `out` is then empty.
  bool Read(const QString& name, QByteArray* out) const;
  // The entries' names as the archive spells them, folders excluded, in archive order.
  QStringList EntryNames() const;

  // The lookup form of a name: "\" turned into "/", letters case-folded.
  static QString LookupKey(const QString& name);

 private:
  struct Entry {
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 compressed_size = 0;
    quint32 size = 0;
    quint32 local_offset = 0;
  };
  bool ReadEntry(const Entry& entry, QByteArray* out) const;

  bool open_ = false;
  QByteArray archive_;
  QHash<QString, Entry> entries_;
  QStringList names_;
};

}  // namespace quillet
