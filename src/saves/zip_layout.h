// Byte layout of the upload archive's ZIP records (local header, central directory header, end
// record), the entry metadata they carry and the rule choosing stored or deflated entries.
// Plain functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace quillet {

inline constexpr uint16_t kZipVersionNeeded = 20;
inline constexpr uint16_t kZipVersionMadeBy = 0x0B17;
inline constexpr uint16_t kZipMethodStored = 0;
inline constexpr uint16_t kZipMethodDeflated = 8;
inline constexpr uint16_t kZipFlagsDeflated = 0x0002;
inline constexpr uint16_t kZipFlagsStored = 0;
inline constexpr int kZipLocalHeaderSize = 30;
inline constexpr int kZipLocalExtraSize = 17;
inline constexpr int kZipCentralExtraSize = 9;
// Offset of the CRC-32 field in a local header; the CRC and both sizes follow each other.
inline constexpr int kZipLocalCrcOffset = 14;
// Sizes and offsets must stay below this value (there is no ZIP64 record).
inline constexpr uint64_t kZipMaxValue = 0xFFFFFFFFu;
inline constexpr int kZipMaxEntries = 0xFFFF;

// DOS attribute bits kept in the low byte of the external attributes.
inline constexpr uint32_t kDosReadOnly = 0x01;
inline constexpr uint32_t kDosHidden = 0x02;
inline constexpr uint32_t kDosSystem = 0x04;
inline constexpr uint32_t kDosArchive = 0x20;

struct ZipEntry {
  QByteArray name;  // UTF-8, "/" separators, relative
  uint16_t method = kZipMethodDeflated;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint32_t local_header_offset = 0;
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
  int64_t accessed = 0;
  int64_t created = 0;
  bool read_only = false;
  bool hidden = false;

  uint16_t flags() const {
    return method == kZipMethodDeflated ? kZipFlagsDeflated : kZipFlagsStored;
  }
};

// True for names ending in ".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz" or ".tgz"
// (ignoring case): these entries are stored, the others deflated.
bool IsStoredEntryName(const QString& name);

// MS-DOS date (high 16 bits) and time (low 16 bits) of a UTC time; clamped to 1980-2107.
uint32_t DosDateTime(int64_t utc_seconds);

// External attributes: DOS bits in the low byte, the Unix mode in the high 16 bits.
uint32_t ExternalAttributes(const ZipEntry& entry);

QByteArray LocalHeader(const ZipEntry& entry);
QByteArray CentralHeader(const ZipEntry& entry);
// The CRC-32 and both sizes, as they stand at kZipLocalCrcOffset of the local header.
QByteArray LocalHeaderSizes(const ZipEntry& entry);
QByteArray EndOfCentralDirectory(uint16_t entry_count, uint32_t directory_size,
                                 uint32_t directory_offset);

}  // namespace quillet
