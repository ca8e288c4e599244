// The ZIP reader against archives written by Python's zipfile: stored and deflated entries, name
// lookup ignoring case and separators, and damaged archives.
#include "skin/zip_reader.h"
#include "skin/zip_fixture.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using testing::MakeZip;

// Deterministic filler: byte i is 'a' + (7i + i/13) mod 26, for example i=1 gives 'h' and i=13
// gives 'o', so a test can compare a read against a freshly made copy.
QByteArray Sample(int size) {
  QByteArray data;
  for (int i = 0; i < size; ++i) data.append(static_cast<char>('a' + (i * 7 + i / 13) % 26));
  return data;
}

class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Covers a deflated entry, a stored one, an empty file and a folder entry with a trailing
    // slash.
    archive_ = MakeZip({{"language/en.xml", Sample(5000), false},
                        {"pictures/Logo.PNG", Sample(300), true},
                        {"empty.txt", QByteArray(), false},
                        {"folder/", QByteArray(), true}});
    ASSERT_FALSE(archive_.isEmpty());
    ASSERT_TRUE(reader_.Open(archive_));
  }
  QByteArray archive_;
  ZipReader reader_;
};

TEST_F(ZipReaderTest, ReadsDeflatedAndStoredEntries) {
  QByteArray bytes;
  ASSERT_TRUE(reader_.Read("language/en.xml", &bytes));
  EXPECT_EQ(bytes, Sample(5000));
  ASSERT_TRUE(reader_.Read("pictures/Logo.PNG", &bytes));
  EXPECT_EQ(bytes, Sample(300));
  ASSERT_TRUE(reader_.Read("empty.txt", &bytes));
  EXPECT_TRUE(bytes.isEmpty());
  // The folder entry is left out of EntryNames, and the remaining names keep the archive's order.
  EXPECT_EQ(reader_.EntryNames(),
            QStringList({"language/en.xml", "pictures/Logo.PNG", "empty.txt"}));
}

// Matching ignores case and treats backslashes as slashes, but needs the whole path; a bare file
// name, a prefix, a folder and the empty name all miss.
TEST_F(ZipReaderTest, LookupIgnoresCaseAndTakesBackslashes) {
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"LANGUAGE\\EN.XML", true},
      {"Language/En.Xml", true},
      {"pictures\\logo.png", true},
      {"language/en.xm", false},
      {"en.xml", false},
      {"folder/", false},
      {"", false},
  };
  // Read and Contains must agree for each case, and a failed Read leaves the output empty.
  for (const auto& c : cases) {
    QByteArray bytes;
    EXPECT_EQ(reader_.Read(QString::fromUtf8(c.name), &bytes), c.found) << c.name;
    EXPECT_EQ(reader_.Contains(QString::fromUtf8(c.name)), c.found) << c.name;
    EXPECT_EQ(bytes.isEmpty(), !c.found) << c.name;
  }
  QByteArray bytes;
  ASSERT_TRUE(reader_.Read("LANGUAGE\\EN.XML", &bytes));
  EXPECT_EQ(bytes, Sample(5000));
}

TEST_F(ZipReaderTest, DamagedEntryGivesNothing) {
  // Flip one byte inside the stored picture's data: its checksum no longer matches.
  const qsizetype at = archive_.indexOf(Sample(300));
  // The data follows a local header, so a match at 0 or no match (-1) would mean the sample was
  // not found where expected.
  ASSERT_GT(at, 0);
  QByteArray damaged = archive_;
  damaged[at + 10] = static_cast<char>(damaged[at + 10] ^ 0x55);
  ZipReader reader;
  ASSERT_TRUE(reader.Open(damaged));
  // Preset to "stale" to show that a failed Read clears the output instead of leaving old
  // contents.
  QByteArray bytes("stale");
  EXPECT_FALSE(reader.Read("pictures/Logo.PNG", &bytes));
  EXPECT_TRUE(bytes.isEmpty());
  // The damage is confined to one entry: other entries of the same archive still read.
  EXPECT_TRUE(reader.Read("language/en.xml", &bytes));
}

TEST_F(ZipReaderTest, UnreadableArchivesAreRefused) {
  // Empty input, plain text, the first half, all but the last byte, and the first 40 bytes with
  // the leading 4 bytes overwritten.
  const QByteArray inputs[] = {
      QByteArray(), QByteArray("not a zip archive at all"), archive_.left(archive_.size() / 2),
      archive_.left(archive_.size() - 1), QByteArray(archive_).replace(0, 4, "XXXX").left(40)};
  for (const QByteArray& input : inputs) {
    ZipReader reader;
    // After a refused Open the reader reports closed, and reads fail.
    EXPECT_FALSE(reader.Open(input)) << input.size();
    EXPECT_FALSE(reader.IsOpen());
    QByteArray bytes;
    EXPECT_FALSE(reader.Read("language/en.xml", &bytes));
  }
}

}  // namespace
}  // namespace quillet
