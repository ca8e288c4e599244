// ZIP record encoding (little-endian, PKWARE APPNOTE field order).
#include "saves/zip_layout.h"

#include <QDateTime>

namespace quillet {
namespace {

// Low byte first: Put16(0x1234) appends 0x34 then 0x12, and Put32 writes its low half before the
// high one, giving little-endian order.
void Put16(QByteArray* out, uint32_t value) {
  out->append(static_cast<char>(value & 0xFF));
  out->append(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(QByteArray* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Seconds since 1970 as the 32-bit field of the extended timestamp.
uint32_t UnixTime32(int64_t seconds) { return static_cast<uint32_t>(seconds); }

constexpr uint16_t kExtendedTimestampId = 0x5455;  // "UT"
constexpr uint8_t kTimestampFlags = 7;             // modification, access and creation

}  // namespace

// Names with these archive suffixes are treated as already compressed; matching ignores case, so
// "SAVE.GZ" counts.
bool IsStoredEntryName(const QString& name) {
  static const char* const kSuffixes[] = {".Z",   ".zip", ".zoo", ".arc",
                                          ".lzh", ".arj", ".gz",  ".tgz"};
  for (const char* suffix : kSuffixes) {
    if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
  }
  return false;
}

// The date goes in the high half as (year-1980)<<9 | month<<5 | day, and the time in the low half
// as hour<<11 | minute<<5 | seconds/2. For example, 2024-03-05 14:07:09 gives year bits 44 and
// time parts 14, 7 and 4.
uint32_t DosDateTime(int64_t utc_seconds) {
  const QDateTime time = QDateTime::fromSecsSinceEpoch(utc_seconds, Qt::UTC);
  const QDate date = time.date();
  // Earlier years clamp to 1980-01-01 00:00:00, and years past 2107 clamp to 2107-12-31 23:59:58,
  // the largest value the 7-bit year field and 2-second resolution allow.
  if (date.year() < 1980) return (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  if (date.year() > 2107)
    return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const QTime clock = time.time();
  const uint32_t dos_date = (static_cast<uint32_t>(date.year() - 1980) << 9) |
                            (static_cast<uint32_t>(date.month()) << 5) |
                            static_cast<uint32_t>(date.day());
  const uint32_t dos_time = (static_cast<uint32_t>(clock.hour()) << 11) |
                            (static_cast<uint32_t>(clock.minute()) << 5) |
                            static_cast<uint32_t>(clock.second() / 2);
  return (dos_date << 16) | dos_time;
}

uint32_t ExternalAttributes(const ZipEntry& entry) {
  uint32_t dos = kDosArchive;
  if (entry.read_only) dos |= kDosReadOnly;
  if (entry.hidden) dos |= kDosHidden;
  // The Unix mode is a regular file readable by the owner only, plus owner write when not
  // read-only; for example, a read-only hidden entry gives DOS bits 0x23 under mode 0100400.
  const uint32_t unix_mode = entry.read_only ? 0100400u : 0100600u;
  return (unix_mode << 16) | dos;
}

QByteArray LocalHeaderSizes(const ZipEntry& entry) {
  QByteArray out;
  Put32(&out, entry.crc32);
  Put32(&out, entry.compressed_size);
  Put32(&out, entry.uncompressed_size);
  return out;
}

QByteArray LocalHeader(const ZipEntry& entry) {
  QByteArray out;
  out.reserve(kZipLocalHeaderSize + entry.name.size() + kZipLocalExtraSize);
  Put32(&out, 0x04034b50);
  Put16(&out, kZipVersionNeeded);
  Put16(&out, entry.flags());
  Put16(&out, entry.method);
  // The time goes first and then the date, as the header field order requires.
  const uint32_t dos = DosDateTime(entry.modified);
  Put16(&out, dos & 0xFFFF);
  Put16(&out, dos >> 16);
  out.append(LocalHeaderSizes(entry));
  Put16(&out, static_cast<uint32_t>(entry.name.size()));
  Put16(&out, kZipLocalExtraSize);
  out.append(entry.name);
  // Extended timestamp extra field: its 13 data bytes are the flag byte plus three 32-bit times,
  // so the whole field is kZipLocalExtraSize (17) bytes.
  Put16(&out, kExtendedTimestampId);
  Put16(&out, 13);
  out.append(static_cast<char>(kTimestampFlags));
  Put32(&out, UnixTime32(entry.modified));
  Put32(&out, UnixTime32(entry.accessed));
  Put32(&out, UnixTime32(entry.created));
  return out;
}

QByteArray CentralHeader(const ZipEntry& entry) {
  QByteArray out;
  out.reserve(46 + entry.name.size() + kZipCentralExtraSize);
  Put32(&out, 0x02014b50);
  Put16(&out, kZipVersionMadeBy);
  Put16(&out, kZipVersionNeeded);
  Put16(&out, entry.flags());
  Put16(&out, entry.method);
  const uint32_t dos = DosDateTime(entry.modified);
  Put16(&out, dos & 0xFFFF);
  Put16(&out, dos >> 16);
  out.append(LocalHeaderSizes(entry));
  Put16(&out, static_cast<uint32_t>(entry.name.size()));
  Put16(&out, kZipCentralExtraSize);
  Put16(&out, 0);  // comment length
  Put16(&out, 0);  // disk number start
  Put16(&out, 0);  // internal attributes
  Put32(&out, ExternalAttributes(entry));
  Put32(&out, entry.local_header_offset);
  out.append(entry.name);
  // The central copy carries only the modification time: 5 data bytes, or 9 with the id and
  // length.
  Put16(&out, kExtendedTimestampId);
  Put16(&out, 5);
  out.append(static_cast<char>(kTimestampFlags));
  Put32(&out, UnixTime32(entry.modified));
  return out;
}

// Single-disk archive: both disk numbers are 0, and the entry count is written twice, once for
// this disk and once in total; no archive comment follows.
QByteArray EndOfCentralDirectory(uint16_t entry_count, uint32_t directory_size,
                                 uint32_t directory_offset) {
  QByteArray out;
  Put32(&out, 0x06054b50);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, entry_count);
  Put16(&out, entry_count);
  Put32(&out, directory_size);
  Put32(&out, directory_offset);
  Put16(&out, 0);
  return out;
}

}  // namespace quillet
