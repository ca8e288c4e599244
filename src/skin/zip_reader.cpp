/*
 * Reads a ZIP archive held in memory. Open scans back from the end for the end-of-directory
 * record, walks the central directory and builds a table of file entries keyed by LookupKey, plus
 * their names in archive order. Read looks a name up the same way, and ReadEntry checks the
 * entry's local header, copies or inflates its bytes, then checks the size and the CRC-32. Entries
 * hold only offsets into archive_, so Open stores the archive, table and names together, and only
 * after every directory record has parsed.
 */
#include "skin/zip_reader.h"

#include <QDebug>

#include <zlib.h>

namespace quillet {
namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kDirectoryEntrySize = 46;
constexpr qsizetype kLocalHeaderSize = 30;
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflate = 8;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagUtf8 = 0x0800;
// Entries are read whole into memory; anything larger than this is refused as damaged.
constexpr quint32 kMaxEntrySize = 256u * 1024u * 1024u;

// Little-endian reads with bounds checks against the whole buffer.
class Cursor {
 public:
  Cursor(const QByteArray& data, qsizetype at) : data_(data), at_(at) {}
  // Written as at_ <= size - count so that at_ + count cannot overflow; a negative position or
  // count fails. For example, with a 100-byte buffer, position 80 and count 22: 80 <= 78 is false.
  bool Has(qsizetype count) const { return at_ >= 0 && count >= 0 && at_ <= data_.size() - count; }
  // U16 and U32 read at an offset from the cursor's position without any bounds check, so callers
  // check Has for the span first.
  quint16 U16(qsizetype offset) const {
    return static_cast<quint16>(Byte(offset) | (Byte(offset + 1) << 8));
  }
  quint32 U32(qsizetype offset) const {
    return static_cast<quint32>(Byte(offset)) | (static_cast<quint32>(Byte(offset + 1)) << 8) |
           (static_cast<quint32>(Byte(offset + 2)) << 16) |
           (static_cast<quint32>(Byte(offset + 3)) << 24);
  }
  qsizetype at() const { return at_; }

 private:
  quint32 Byte(qsizetype offset) const { return static_cast<quint8>(data_.at(at_ + offset)); }
  const QByteArray& data_;
  qsizetype at_;
};

// The end-of-directory record is the last 22 bytes plus a comment of up to 65535 bytes.
qsizetype FindEndRecord(const QByteArray& data) {
  // A buffer shorter than 22 bytes makes last negative, so the loop never runs and -1 comes back.
  // Every position the loop does try has 22 bytes after it.
  const qsizetype last = data.size() - kEndRecordSize;
  const qsizetype first = qMax<qsizetype>(0, last - 0xFFFF);
  // The scan goes backward and accepts a signature only if its comment length reaches exactly to
  // the buffer's end. For example, a 1000-byte file with a 10-byte comment matches at 968, because
  // 968 + 22 + 10 = 1000.
  for (qsizetype at = last; at >= first; --at) {
    Cursor cursor(data, at);
    if (cursor.U32(0) == kEndOfDirectory && at + kEndRecordSize + cursor.U16(20) == data.size())
      return at;
  }
  return -1;
}

bool Inflate(const char* input, quint32 input_size, quint32 output_size, QByteArray* out) {
  z_stream stream{};
  // Negative window bits select raw deflate with no zlib header, which is how ZIP stores deflated
  // data.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
  stream.avail_in = input_size;
  // One spare byte so that data longer than announced shows up as a size mismatch.
  QByteArray buffer(static_cast<qsizetype>(output_size) + 1, Qt::Uninitialized);
  stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
  stream.avail_out = output_size + 1;
  // A single Z_FINISH call with all input at hand: a truncated, corrupt or oversized stream ends
  // short of Z_STREAM_END and fails.
  const int result = inflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  // The stream is freed before the result is judged, so every path after a successful init
  // releases it.
  inflateEnd(&stream);
  if (result != Z_STREAM_END || produced != output_size) return false;
  buffer.truncate(output_size);
  *out = std::move(buffer);
  return true;
}

}  // namespace

// Only separators and letter case change. For example, "Images\Logo.PNG" becomes
// "images/logo.png".
QString ZipReader::LookupKey(const QString& name) {
  QString key = name;
  key.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return key.toCaseFolded();
}

bool ZipReader::Open(const QByteArray& archive) {
  // The state is cleared first, so a failure at any later return leaves the reader closed and
  // empty.
  open_ = false;
  archive_.clear();
  entries_.clear();
  names_.clear();

  const qsizetype end_at = FindEndRecord(archive);
  if (end_at < 0) return false;
  const Cursor end(archive, end_at);
  const quint16 count = end.U16(10);
  const quint32 directory_size = end.U32(12);
  const quint32 directory_offset = end.U32(16);
  // These all-ones values mark ZIP64 fields, which this reader refuses.
  if (count == 0xFFFF || directory_offset == 0xFFFFFFFFu) return false;  // ZIP64
  // The sum is taken in 64 bits so it cannot wrap. The directory must lie wholly before the end
  // record.
  if (static_cast<qint64>(directory_offset) + directory_size > end_at) return false;

  QHash<QString, Entry> entries;
  QStringList names;
  qsizetype at = directory_offset;
  for (quint32 index = 0; index < count; ++index) {
    const Cursor record(archive, at);
    // Each record is checked against the whole buffer. The loop runs for count records, and each
    // record's size is what moves at forward.
    if (!record.Has(kDirectoryEntrySize) || record.U32(0) != kDirectoryEntry) return false;
    Entry entry;
    entry.flags = record.U16(8);
    entry.method = record.U16(10);
    entry.crc = record.U32(16);
    entry.compressed_size = record.U32(20);
    entry.size = record.U32(24);
    const quint16 name_length = record.U16(28);
    const quint16 extra_length = record.U16(30);
    const quint16 comment_length = record.U16(32);
    entry.local_offset = record.U32(42);
    // This is at most 46 + 3 × 65535 bytes, so it cannot overflow.
    const qsizetype record_size = kDirectoryEntrySize + name_length + extra_length + comment_length;
    if (!record.Has(record_size)) return false;
    const QByteArray raw_name = archive.mid(at + kDirectoryEntrySize, name_length);
    // Names without the UTF-8 flag are code page 437; the skin's names are plain ASCII either way.
    entry.name =
        (entry.flags & kFlagUtf8) ? QString::fromUtf8(raw_name) : QString::fromLatin1(raw_name);
    // at advances before the skips below, so folders and duplicates still move the walk on.
    at += record_size;
    if (entry.name.isEmpty() || entry.name.endsWith(QLatin1Char('/'))) continue;  // folders
    const QString key = LookupKey(entry.name);
    // Duplicates are found by lookup key, so "A.png" and "a.PNG" collide. The later entry is never
    // stored and cannot be read.
    if (entries.contains(key)) continue;  // the first of two same-named entries wins
    names.append(entry.name);
    entries.insert(key, entry);
  }
  // These fields are set only here, after every record has parsed.
  archive_ = archive;
  entries_ = std::move(entries);
  names_ = std::move(names);
  open_ = true;
  return true;
}

bool ZipReader::Contains(const QString& name) const { return entries_.contains(LookupKey(name)); }

QStringList ZipReader::EntryNames() const { return names_; }

bool ZipReader::Read(const QString& name, QByteArray* out) const {
  // out is cleared up front, so a missing name also leaves it empty.
  out->clear();
  const auto found = entries_.constFind(LookupKey(name));
  if (found == entries_.constEnd()) return false;
  if (!ReadEntry(found.value(), out)) {
    out->clear();
    // Only a damaged or unsupported entry logs a warning; a missing name does not.
    qWarning().noquote() << "Skin archive entry" << found->name << "cannot be read";
    return false;
  }
  return true;
}

bool ZipReader::ReadEntry(const Entry& entry, QByteArray* out) const {
  if (entry.flags & kFlagEncrypted) return false;
  // Both sizes come from the archive, so the cap bounds the allocation in Inflate and in the
  // stored copy.
  if (entry.size > kMaxEntrySize || entry.compressed_size > kMaxEntrySize) return false;
  const Cursor local(archive_, entry.local_offset);
  if (!local.Has(kLocalHeaderSize) || local.U32(0) != kLocalHeader) return false;
  // The data start uses the local header's own name and extra lengths, which need not match the
  // directory's.
  const qsizetype data_at =
      static_cast<qsizetype>(entry.local_offset) + kLocalHeaderSize + local.U16(26) + local.U16(28);
  if (!Cursor(archive_, data_at).Has(entry.compressed_size)) return false;
  const char* data = archive_.constData() + data_at;

  if (entry.method == kMethodStored) {
    // Requiring equal sizes keeps the copy of entry.size bytes inside the range Has just checked.
    if (entry.compressed_size != entry.size) return false;
    *out = QByteArray(data, entry.size);
  } else if (entry.method == kMethodDeflate) {
    if (!Inflate(data, entry.compressed_size, entry.size, out)) return false;
  } else {
    return false;
  }
  const uLong crc =
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out->constData()), entry.size);
  // On a checksum mismatch out still holds the data here; Read clears it.
  return crc == entry.crc;
}

}  // namespace quillet
