// The skin archive reader: the central directory, then every entry's local header and data
// (stored or deflated, size and checksum checked).
#include "fuzz_support.h"
#include "skin/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillet::fuzz::Require;
  quillet::ZipReader zip;
  if (!zip.Open(quillet::fuzz::Bytes(data, size))) {
    Require(!zip.IsOpen() && zip.EntryNames().isEmpty(), "a refused archive holds no entries");
    return 0;
  }
  for (const QString& name : zip.EntryNames()) {
    Require(zip.Contains(name), "every listed entry is found by its name");
    QByteArray bytes;
    if (!zip.Read(name, &bytes)) Require(bytes.isEmpty(), "a damaged entry gives no bytes");
  }
  QByteArray missing;
  Require(
      !zip.Read(QStringLiteral("no/such/entry.xml"), &missing) || zip.Contains("no/such/entry.xml"),
      "a missing entry is not read");
  return 0;
}
