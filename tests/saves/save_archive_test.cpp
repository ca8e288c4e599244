// The upload archive: every header field read back byte by byte, the archive accepted by
// independent readers (Python's zipfile, unzip -t, zipinfo -v), the failure rules (read and
// write failures part-way, vanished and non-regular entries, links out of the folder, an archive
// path inside the save folder, cancel), what happens to a file already at the archive path, and
// the owner-only folder and file of the upload archive.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>

#include "saves/file_tree.h"
#include "saves/game_save_bytes.h"
#include "saves/save_archive.h"
#include "saves/zip_layout.h"
#include "support/file_bytes.h"

namespace quillet {
namespace {

using test::ReadAll;
using testing::FileTree;
using testing::GameSaveBytes;
using testing::RandomBytes;
using testing::TextBytes;

// Reads a little-endian 16-bit value starting at byte `at`: the first byte is the low byte, so
// bytes 0x50 0x4b give 0x4b50.
uint32_t U16(const QByteArray& b, qsizetype at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
// Builds a little-endian 32-bit value from two 16-bit halves, the lower half first; bytes 50 4b 05
// 06 give 0x06054b50.
uint32_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// One entry as read from the archive bytes: central directory and local header fields.
struct RawEntry {
  QByteArray name;
  // Central directory fields, kept raw as 32-bit numbers even where the record stores only 16
  // bits, so that each can be compared directly with an expected constant.
  uint32_t made_by, needed, flags, method, dos_time, dos_date, crc, compressed, size;
  uint32_t central_extra_len, comment_len, disk, internal, external, offset;
  QByteArray central_extra;
  // local header
  uint32_t local_needed, local_flags, local_method, local_time, local_date, local_crc;
  // The local header's own copies of the central directory values; the tests require each to equal
  // its central counterpart.
  uint32_t local_compressed, local_size, local_extra_len;
  QByteArray local_name, local_extra;
  qsizetype data_end;  // offset just past the entry data
};

// The end-of-central-directory record and the entries found by following it.
struct RawArchive {
  QList<RawEntry> entries;
  // Each value is copied raw from the end record: disk numbers, entry counts for this disk and in
  // total, the directory's size and start offset, and the comment length.
  uint32_t eocd_disk, eocd_cd_disk, eocd_count_disk, eocd_count, cd_size, cd_offset, comment_len;
  // Where the end record starts; the central directory has to end exactly here.
  qsizetype eocd_at;
};

// Parses the archive strictly: the end record must be the last 22 bytes (no comment).
bool ParseRaw(const QByteArray& b, RawArchive* out) {
  // A ZIP end record without a comment is 22 bytes long, so anything shorter cannot be an archive.
  if (b.size() < 22) return false;
  const qsizetype at = b.size() - 22;
  // 0x06054b50 is the standard ZIP end-of-central-directory signature; if any bytes follow the
  // record, this read lands elsewhere and parsing fails.
  if (U32(b, at) != 0x06054b50) return false;
  out->eocd_at = at;
  out->eocd_disk = U16(b, at + 4);
  out->eocd_cd_disk = U16(b, at + 6);
  out->eocd_count_disk = U16(b, at + 8);
  out->eocd_count = U16(b, at + 10);
  out->cd_size = U32(b, at + 12);
  out->cd_offset = U32(b, at + 16);
  out->comment_len = U16(b, at + 20);
  // Walks the central directory from the offset the end record gives and reads as many records as
  // the end record's total count says.
  qsizetype p = out->cd_offset;
  for (uint32_t i = 0; i < out->eocd_count; ++i) {
    // 0x02014b50 is the central directory header signature; a count that overshoots the real
    // records hits other bytes here and fails the parse.
    if (U32(b, p) != 0x02014b50) return false;
    RawEntry e{};
    e.made_by = U16(b, p + 4);
    e.needed = U16(b, p + 6);
    e.flags = U16(b, p + 8);
    e.method = U16(b, p + 10);
    e.dos_time = U16(b, p + 12);
    e.dos_date = U16(b, p + 14);
    e.crc = U32(b, p + 16);
    e.compressed = U32(b, p + 20);
    e.size = U32(b, p + 24);
    const uint32_t name_len = U16(b, p + 28);
    e.central_extra_len = U16(b, p + 30);
    e.comment_len = U16(b, p + 32);
    e.disk = U16(b, p + 34);
    e.internal = U16(b, p + 36);
    e.external = U32(b, p + 38);
    e.offset = U32(b, p + 42);
    e.name = b.mid(p + 46, name_len);
    e.central_extra = b.mid(p + 46 + name_len, e.central_extra_len);
    // Advances past the fixed 46 bytes, the name, the extra field and the comment to reach the
    // next central record.
    p += 46 + name_len + e.central_extra_len + e.comment_len;

    const qsizetype l = e.offset;
    // Follows the central record's offset to the local header, whose signature is 0x04034b50; the
    // local data is read from there and not from the central record.
    if (U32(b, l) != 0x04034b50) return false;
    e.local_needed = U16(b, l + 4);
    e.local_flags = U16(b, l + 6);
    e.local_method = U16(b, l + 8);
    e.local_time = U16(b, l + 10);
    e.local_date = U16(b, l + 12);
    e.local_crc = U32(b, l + 14);
    e.local_compressed = U32(b, l + 18);
    e.local_size = U32(b, l + 22);
    const uint32_t local_name_len = U16(b, l + 26);
    e.local_extra_len = U16(b, l + 28);
    e.local_name = b.mid(l + 30, local_name_len);
    e.local_extra = b.mid(l + 30 + local_name_len, e.local_extra_len);
    // The data is taken to begin right after the 30-byte local header, its name and its extra
    // field, and to span the local compressed size, so a data descriptor after it would not be
    // counted.
    e.data_end = l + 30 + local_name_len + e.local_extra_len + e.local_compressed;
    out->entries.append(e);
  }
  // Succeeds only when the last central record ends exactly where the end record starts, so
  // neither gaps nor unlisted bytes may sit between them.
  return p == at;
}

// Sets a file's access and modification times to whole seconds, so the packer's recorded times can
// be checked against known values.
void SetTimes(const QString& path, qint64 modified, qint64 accessed) {
  // utimes takes the access time first and the modification time second, the reverse of this
  // function's argument order.
  const struct timeval times[2] = {{static_cast<time_t>(accessed), 0},
                                   {static_cast<time_t>(modified), 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Encodes a value as four little-endian bytes, matching the layout of the timestamps inside the
// extra fields.
QByteArray LittleEndian32(uint32_t v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// Result of an external program: exit code -1 means it did not finish in time or did not exit
// normally.
struct ToolRun {
  int exit_code = -1;
  QByteArray output;
};

ToolRun RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  // Merging stdout and stderr puts a tool's error text into the message of any failed expectation.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  ToolRun run;
  // Waits up to 60 seconds; on timeout the run is returned with exit code -1 and no output.
  if (!process.waitForFinished(60000)) return run;
  run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = process.readAll();
  return run;
}

// Runs the Python check script on the archive and the save folder and returns the JSON it prints;
// output that is not JSON yields an empty object, so the later field checks fail.
QJsonObject PythonCheck(const QString& archive, const QString& folder) {
  const ToolRun run = RunTool(QStringLiteral("python3"),
                              {QStringLiteral(QUILLET_CHECK_ARCHIVE_SCRIPT), archive, folder});
  EXPECT_EQ(run.exit_code, 0) << run.output.toStdString();
  return QJsonDocument::fromJson(run.output).object();
}

// Entry names in central directory order, which lets tests check the packing order as well as the
// set of names.
QStringList EntryNames(const RawArchive& raw) {
  QStringList names;
  for (const RawEntry& e : raw.entries) names << QString::fromUtf8(e.name);
  return names;
}

// Lists hidden and system entries as well, so a leftover temporary file cannot hide from checks
// that a folder holds only the expected names.
QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

// Fixture with a scratch tree: the save folder is "world" and the archive goes to
// out/PalSavedInfo.zip.
class SaveArchiveTest : public ::testing::Test {
 protected:
  QString World() const { return tree_.Path(QStringLiteral("world")); }
  QString Archive() const { return tree_.Path(QStringLiteral("out/PalSavedInfo.zip")); }
  // Only "out" is made beforehand; each test writes its own world files.
  void SetUp() override { tree_.MakeDir(QStringLiteral("out")); }

  FileTree tree_;
};

// Packs four files of known times and modes, then checks every field of every local and central
// header against hand-built values.
TEST_F(SaveArchiveTest, EveryHeaderFieldByteByByte) {
  constexpr qint64 kModified = 1709646451;  // 2024-03-05 13:47:31 UTC
  constexpr qint64 kAccessed = 1709700000;
  const QString level = tree_.Write(QStringLiteral("world/Level.sav"), TextBytes(200000));
  const QString player = tree_.Write(QStringLiteral("world/Players/0001.sav"), "player data");
  const QString hidden = tree_.Write(QStringLiteral("world/.backup_note"), "note");
  const QString stored = tree_.Write(QStringLiteral("world/backup/old.ZIP"), TextBytes(5000));
  // All four files get the same modification and access times, so one expected DOS date, DOS time
  // and extra field covers every entry.
  for (const QString& path : {level, player, hidden, stored}) SetTimes(path, kModified, kAccessed);
  // Read-only for everyone; the archive should carry this as owner read only plus the DOS
  // read-only bit.
  ASSERT_EQ(::chmod(QFile::encodeName(player).constData(), 0444), 0);

  QString error;
  PackStats stats;
  ASSERT_TRUE(PackSaveFolder(World(), Archive(), {}, &error, &stats)) << error.toStdString();
  EXPECT_EQ(stats.entries, 4);
  const QByteArray bytes = ReadAll(Archive());
  EXPECT_EQ(stats.archive_bytes, bytes.size());
  RawArchive raw;
  ASSERT_TRUE(ParseRaw(bytes, &raw));

  EXPECT_EQ(raw.eocd_disk, 0u);
  EXPECT_EQ(raw.eocd_cd_disk, 0u);
  EXPECT_EQ(raw.eocd_count_disk, 4u);
  EXPECT_EQ(raw.eocd_count, 4u);
  EXPECT_EQ(raw.comment_len, 0u);
  // The central directory must run straight up to the end record with nothing between them.
  EXPECT_EQ(raw.cd_offset + raw.cd_size, static_cast<uint32_t>(raw.eocd_at));
  // Names compare in byte order: "." (0x2E) sorts before "L", which gives these two top-level
  // files first.
  EXPECT_EQ(EntryNames(raw).mid(0, 2),
            (QStringList{".backup_note", "Level.sav"}))  // files before sub-folders
      << EntryNames(raw).join(',').toStdString();
  const QStringList names = EntryNames(raw);
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
            (QSet<QString>{".backup_note", "Level.sav", "Players/0001.sav", "backup/old.ZIP"}));

  // DOS date packs (year − 1980) in bits 9–15, month in bits 5–8 and day in bits 0–4: 44 << 9 =
  // 22528, plus 3 << 5 = 96, plus 5, gives 22629.
  const uint32_t dos_date = ((2024 - 1980) << 9) | (3 << 5) | 5;
  // DOS time packs hours in bits 11–15, minutes in bits 5–10 and seconds halved in bits 0–4: 26624
  // + 1504 + 15 = 28143, so the odd second 31 is stored as 15.
  const uint32_t dos_time = (13 << 11) | (47 << 5) | (31 / 2);
  qsizetype expected_offset = 0;
  for (const RawEntry& e : raw.entries) {
    SCOPED_TRACE(e.name.toStdString());
    const QString source = World() + u'/' + QString::fromUtf8(e.name);
    const bool is_stored = e.name.endsWith(".ZIP");
    // Each entry's local header must start where the previous entry's data ended, beginning at
    // offset 0.
    EXPECT_EQ(e.offset, expected_offset) << "entries follow each other without gaps";
    expected_offset = e.data_end;

    // 0x0B17 splits into a high byte of 0x0B = 11 and a low byte of 0x17 = 23, the create_system
    // and create_version values the Python check expects in the next test.
    EXPECT_EQ(e.made_by, 0x0B17u);
    EXPECT_EQ(e.needed, 20u);
    EXPECT_EQ(e.local_needed, 20u);
    // Method 0 means stored and 8 means deflate; flag bit 1 on deflated entries is what zipinfo
    // reports as "maximum".
    EXPECT_EQ(e.method, is_stored ? 0u : 8u);
    EXPECT_EQ(e.flags, is_stored ? 0u : 2u);
    EXPECT_EQ(e.local_method, e.method);
    EXPECT_EQ(e.local_flags, e.flags);
    EXPECT_EQ(e.dos_date, dos_date);
    EXPECT_EQ(e.dos_time, dos_time);
    EXPECT_EQ(e.local_date, dos_date);
    EXPECT_EQ(e.local_time, dos_time);
    // The local header's CRC and sizes must be the final values and not zeros followed by a data
    // descriptor, because the parser counts no descriptor after the data.
    EXPECT_EQ(e.local_crc, e.crc) << "local header completed by seeking";
    EXPECT_EQ(e.local_compressed, e.compressed);
    EXPECT_EQ(e.local_size, e.size);
    EXPECT_EQ(e.size, static_cast<uint32_t>(QFileInfo(source).size()));
    EXPECT_EQ(e.local_name, e.name);
    EXPECT_EQ(e.comment_len, 0u);
    EXPECT_EQ(e.disk, 0u);
    EXPECT_EQ(e.internal, 0u);
    if (is_stored) {
      EXPECT_EQ(e.compressed, e.size);
    }

    // Expected external attributes: the Unix mode in the high 16 bits (regular file, owner
    // read/write) plus the DOS archive bit in the low bits.
    uint32_t expected_attributes = (0100600u << 16) | kDosArchive;
    if (e.name == "Players/0001.sav")
      expected_attributes = (0100400u << 16) | kDosArchive | kDosReadOnly;
    if (e.name == ".backup_note") expected_attributes |= kDosHidden;
    EXPECT_EQ(e.external, expected_attributes);

    const QFileInfo info(source);
    // If the file system gives no birth time, the third timestamp is expected to equal the
    // modification time.
    const qint64 created =
        info.birthTime().isValid() ? info.birthTime().toSecsSinceEpoch() : kModified;
    ASSERT_EQ(e.local_extra_len, 17u);
    // Extended-timestamp field: tag 0x5455 as bytes 55 54, data length 13, and flags 07 for
    // modification, access and creation times of 4 bytes each; 4 + 13 = 17 bytes.
    EXPECT_EQ(e.local_extra, QByteArray::fromHex("5554"
                                                 "0d00"
                                                 "07") +
                                 LittleEndian32(kModified) + LittleEndian32(kAccessed) +
                                 LittleEndian32(created));
    ASSERT_EQ(e.central_extra_len, 9u);
    // The central copy keeps only the flags byte and the modification time: data length 5, 4 + 5 =
    // 9 bytes.
    EXPECT_EQ(e.central_extra, QByteArray::fromHex("5554"
                                                   "0500"
                                                   "07") +
                                   LittleEndian32(kModified));
  }
  // The data of the last entry ends exactly where the central directory begins.
  EXPECT_EQ(static_cast<uint32_t>(expected_offset), raw.cd_offset);
}

// Packs data of mixed kinds and sizes, including an empty file and a non-ASCII name, and requires
// Python's zipfile, unzip and zipinfo to accept it and every file to come back unchanged.
TEST_F(SaveArchiveTest, IndependentReadersAcceptItAndDataRoundTrips) {
  tree_.Write(QStringLiteral("world/Level.sav"), RandomBytes(3 * 1024 * 1024 + 12345, 7));
  tree_.Write(QStringLiteral("world/LevelMeta.sav"), TextBytes(5 * 1024 * 1024 + 77));
  // Incompressible first half, compressible second half: chunks of both kinds in one stream.
  tree_.Write(QStringLiteral("world/WorldOption.sav"),
              RandomBytes(1536 * 1024, 9) + TextBytes(1536 * 1024));
  tree_.Write(QStringLiteral("world/Players/0001.sav"), TextBytes(1024 * 1024));  // one full chunk
  tree_.Write(QStringLiteral("world/Players/empty.sav"), QByteArray());
  tree_.Write(QStringLiteral("world/backup/world/2024.zip"), RandomBytes(70000, 3));
  tree_.Write(QStringLiteral("world/Ünïcødé name.sav"), "x");
  // Called without progress, error, stats, cancel or filter arguments.
  ASSERT_TRUE(PackSaveFolder(World(), Archive()));

  const QJsonObject check = PythonCheck(Archive(), World());
  // A null testzip value means Python's zipfile found no entry whose CRC failed.
  EXPECT_TRUE(check.value("testzip").isNull()) << "python zipfile found a bad entry";
  EXPECT_TRUE(check.value("all_match").toBool());
  const QJsonArray entries = check.value("entries").toArray();
  ASSERT_EQ(entries.size(), 7);
  for (const QJsonValue& value : entries) {
    const QJsonObject e = value.toObject();
    const QString name = e.value("name").toString();
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(e.value("create_system").toInt(), 11);
    EXPECT_EQ(e.value("create_version").toInt(), 23);
    EXPECT_EQ(e.value("extract_version").toInt(), 20);
    const double size = e.value("file_size").toDouble();
    const double packed = e.value("compress_size").toDouble();
    if (name == "Level.sav") {
      EXPECT_EQ(e.value("method").toInt(), 8);
      // Random bytes do not shrink, so this bounds the cost of deflating them at 0.1 % over their
      // size.
      EXPECT_LT(packed, size * 1.001) << "incompressible data costs no more than a copy";
    }
    if (name == "LevelMeta.sav") {
      EXPECT_LT(packed, size * 0.3);
    }
    if (name.endsWith(".zip")) {
      EXPECT_EQ(e.value("method").toInt(), 0);
    }
  }

  const ToolRun unzip = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), Archive()});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.output.toStdString();
  EXPECT_TRUE(unzip.output.contains("No errors detected")) << unzip.output.toStdString();
  const ToolRun zipinfo = RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-v"), Archive()});
  EXPECT_EQ(zipinfo.exit_code, 0) << zipinfo.output.toStdString();
  EXPECT_TRUE(zipinfo.output.contains("compression method:                             deflated"))
      << zipinfo.output.toStdString();
  EXPECT_TRUE(
      zipinfo.output.contains("compression method:                             none (stored)"));
  // zipinfo reports flag bit 1 on deflated entries as "maximum" compression.
  EXPECT_TRUE(zipinfo.output.contains("maximum"));  // flags 0x0002 on deflated entries
  EXPECT_TRUE(zipinfo.output.contains("extended local header:                          no"));
  // No entry or total here reaches the 32-bit limits, so no Zip64 records should be written.
  EXPECT_FALSE(zipinfo.output.contains("Zip64"));
}

// Files in a subfolder are packed with their relative path; folders that hold no files add no
// entry at all.
TEST_F(SaveArchiveTest, TopFileAndPlayersFileGiveExactlyTwoEntriesEmptyFoldersNone) {
  tree_.Write(QStringLiteral("world/Level.sav"), "level");
  tree_.Write(QStringLiteral("world/Players/0001.sav"), "player");
  tree_.MakeDir(QStringLiteral("world/empty/deeper"));
  ASSERT_TRUE(PackSaveFolder(World(), Archive()));
  RawArchive raw;
  ASSERT_TRUE(ParseRaw(ReadAll(Archive()), &raw));
  EXPECT_EQ(EntryNames(raw), (QStringList{"Level.sav", "Players/0001.sav"}));
}

TEST_F(SaveArchiveTest, PackingTwiceReplacesTheArchiveAndLeavesNoTemporaryFile) {
  tree_.Write(QStringLiteral("world/Level.sav"), "first");
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  ASSERT_TRUE(PackSaveFolder(World(), Archive()));
  QFile::remove(World() + QStringLiteral("/Players/a.sav"));
  tree_.Write(QStringLiteral("world/Players/b.sav"), "b");
  ASSERT_TRUE(PackSaveFolder(World(), Archive()));
  RawArchive raw;
  ASSERT_TRUE(ParseRaw(ReadAll(Archive()), &raw));
  EXPECT_EQ(EntryNames(raw), (QStringList{"Level.sav", "Players/b.sav"}));
  // FolderEntries includes hidden files, so a dot-named temporary file would also make this fail.
  EXPECT_EQ(FolderEntries(tree_.Path(QStringLiteral("out"))), QStringList{"PalSavedInfo.zip"});
}

// Points the runtime, cache and home folders at a test folder for one test.
class PrivateFolderTest : public ::testing::Test {
 protected:
  // Saves the three variables before pointing them into the scratch tree, so TearDown can put them
  // back.
  void SetUp() override {
    saved_runtime_ = qgetenv("XDG_RUNTIME_DIR");
    saved_cache_ = qgetenv("XDG_CACHE_HOME");
    saved_home_ = qgetenv("HOME");
    qputenv("XDG_RUNTIME_DIR", tree_.MakeDir(QStringLiteral("runtime")).toUtf8());
    // Only the path is set; the cache folder itself is not created, so finding the archive path
    // has to create it.
    qputenv("XDG_CACHE_HOME", tree_.Path(QStringLiteral("cache")).toUtf8());
    qputenv("HOME", tree_.MakeDir(QStringLiteral("home")).toUtf8());
  }
  // Restores the saved values, so later tests see the environment they started with.
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", saved_runtime_);
    qputenv("XDG_CACHE_HOME", saved_cache_);
    qputenv("HOME", saved_home_);
  }
  // lstat does not follow a link, so a link reports its own mode; the mask keeps the permission
  // and special bits only.
  static mode_t ModeOf(const QString& path) {
    struct stat meta {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &meta), 0) << path.toStdString();
    return meta.st_mode & 07777;
  }

  FileTree tree_;
  QByteArray saved_runtime_;
  QByteArray saved_cache_;
  QByteArray saved_home_;
};

// The archive is as large as the world: it goes to the cache folder on disk, never to the
// RAM-backed runtime folder.
TEST_F(PrivateFolderTest, ArchiveGoesToAnOwnerOnlyFolderInTheCacheFolder) {
  const QString cache_folder = tree_.Path(QStringLiteral("cache/quillet"));
  EXPECT_EQ(SaveArchivePath(), cache_folder + QStringLiteral("/PalSavedInfo.zip"));
  // The folder must have been created owner-only.
  EXPECT_EQ(ModeOf(cache_folder), 0700u);
  // The runtime folder is also pointed into the tree, so its absence proves it was not used.
  EXPECT_FALSE(QFileInfo::exists(tree_.Path(QStringLiteral("runtime/quillet"))));

  // A folder of ours with wider rights is narrowed.
  ASSERT_EQ(::chmod(QFile::encodeName(cache_folder).constData(), 0755), 0);
  // Calling again after widening the rights must narrow them back to 0700 and return the same
  // path.
  EXPECT_EQ(SaveArchivePath(), cache_folder + QStringLiteral("/PalSavedInfo.zip"));
  EXPECT_EQ(ModeOf(cache_folder), 0700u);

  // No cache folder set, or a relative one: the one in the home folder.
  const QString home_folder = tree_.Path(QStringLiteral("home/.cache/quillet"));
  // An empty value and a relative one both fall back to .cache under HOME.
  for (const QByteArray& cache : {QByteArray(), QByteArrayLiteral("relative/cache")}) {
    qputenv("XDG_CACHE_HOME", cache);
    EXPECT_EQ(SaveArchivePath(), home_folder + QStringLiteral("/PalSavedInfo.zip"))
        << cache.constData();
    EXPECT_EQ(ModeOf(home_folder), 0700u);
  }
}

// Each thing planted where the private folder should be must make the archive path come back empty
// rather than be used.
TEST_F(PrivateFolderTest, LinkFileOrOtherUsersFolderIsNeverUsed) {
  tree_.MakeDir(QStringLiteral("cache"));
  const QString folder = tree_.Path(QStringLiteral("cache/quillet"));
  const QString elsewhere = tree_.MakeDir(QStringLiteral("elsewhere"));
  // A link from the folder's place to another folder must not be followed into that folder.
  ASSERT_TRUE(QFile::link(elsewhere, folder));
  EXPECT_TRUE(SaveArchivePath().isEmpty()) << "a link planted in the folder's place";
  ASSERT_TRUE(QFile::remove(folder));

  // A plain file in the folder's place cannot be used as a folder either.
  tree_.Write(QStringLiteral("cache/quillet"), "planted file");
  EXPECT_TRUE(SaveArchivePath().isEmpty());
  ASSERT_TRUE(QFile::remove(folder));

  ASSERT_TRUE(QDir().mkdir(folder));
  // Gives the folder to another user and group, so it is a real folder that the running user does
  // not own.
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
  EXPECT_TRUE(SaveArchivePath().isEmpty()) << "a folder of another user";
  // Nothing was ever written through the planted link.
  EXPECT_TRUE(FolderEntries(elsewhere).isEmpty());

  // Packing with no private folder fails before anything is written.
  tree_.Write(QStringLiteral("world/Level.sav"), "x");
  // The archive path here is the empty one returned above, and packing must refuse it.
  EXPECT_FALSE(PackSaveFolder(tree_.Path(QStringLiteral("world")), SaveArchivePath()));
}

// The archive file must come out 0600 even when the umask would allow any mode.
TEST_F(SaveArchiveTest, ArchiveIsWrittenOwnerOnly) {
  tree_.Write(QStringLiteral("world/Level.sav"), "level");
  // With the umask at 0, only the mode the packer itself asks for decides the file's rights.
  const mode_t previous = ::umask(0);  // no help from the umask
  const bool packed = PackSaveFolder(World(), Archive());
  ::umask(previous);
  // The umask is restored before this check, so a failure does not leave it at 0 for later tests.
  ASSERT_TRUE(packed);
  struct stat meta {};
  ASSERT_EQ(::stat(QFile::encodeName(Archive()).constData(), &meta), 0);
  EXPECT_EQ(meta.st_mode & 07777, 0600u);
}

// One archive path that points into the save folder directly, through a folder link, or as a link
// itself.
struct InsideCase {
  const char* label;
  const char* archive;  // relative to the tree
  const char* link;     // when set, `archive` is made a link to this (relative to the tree)
};

// Runs the same refusal checks once for each InsideCase listed below.
class ArchiveInsideFolderTest : public SaveArchiveTest,
                                public ::testing::WithParamInterface<InsideCase> {};

TEST_P(ArchiveInsideFolderTest, IsRefusedBeforeAnythingIsTouched) {
  tree_.Write(QStringLiteral("world/Level.sav"), "the world itself");
  tree_.Write(QStringLiteral("world/Players/0001.sav"), "player");
  // A link to the save folder from outside, used by the cases whose path goes through
  // "world-link".
  ASSERT_TRUE(QFile::link(World(), tree_.Path(QStringLiteral("world-link"))));
  const QString archive = tree_.Path(QString::fromLatin1(GetParam().archive));
  if (GetParam().link) {
    ASSERT_TRUE(QFile::link(tree_.Path(QString::fromLatin1(GetParam().link)), archive));
  }
  const QStringList before = FolderEntries(World());
  // Every path in this suite has to be judged inside, including ones that do not exist yet.
  EXPECT_TRUE(IsInsideSaveFolder(World(), archive));
  QString error;
  EXPECT_FALSE(PackSaveFolder(World(), archive, {}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("inside the save folder"))) << error.toStdString();
  EXPECT_EQ(ReadAll(World() + QStringLiteral("/Level.sav")), QByteArray("the world itself"));
  // The refusal must come before anything is created, removed or rewritten in the save folder or
  // in Players.
  EXPECT_EQ(FolderEntries(World()), before);
  EXPECT_EQ(FolderEntries(World() + QStringLiteral("/Players")), QStringList{"0001.sav"});
}

// Covers an existing save file, a new name in a subfolder, the folder itself, paths through a link
// to the folder, a ".." step through a folder that does not exist, and links, one of them
// dangling, whose target lies in the folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, ArchiveInsideFolderTest,
    ::testing::Values(InsideCase{"ExistingSaveFile", "world/Level.sav", nullptr},
                      InsideCase{"NewFileInSubFolder", "world/Players/new.zip", nullptr},
                      InsideCase{"TheFolderItself", "world", nullptr},
                      InsideCase{"ThroughALinkedFolder", "world-link/Level.sav", nullptr},
                      InsideCase{"NotYetExistingThroughLink", "world-link/x/../a.zip", nullptr},
                      InsideCase{"LinkToASaveFile", "out/link.zip", "world/Level.sav"},
                      InsideCase{"DanglingLinkIntoTheFolder", "out/dangling.zip", "world/new.zip"}),
    [](const ::testing::TestParamInfo<InsideCase>& param_info) { return param_info.param.label; });

// Paths beside the save folder are not inside it, including a sibling "world2" and a file
// "worldly.zip" whose names start with "world".
TEST_F(SaveArchiveTest, OutsidePathsAreNotInside) {
  tree_.Write(QStringLiteral("world/Level.sav"), "x");
  tree_.Write(QStringLiteral("world2/Level.sav"), "x");
  for (const char* path : {"out/a.zip", "world2/a.zip", "worldly.zip", "a.zip"}) {
    EXPECT_FALSE(IsInsideSaveFolder(World(), tree_.Path(QString::fromLatin1(path)))) << path;
  }
}

// An older file at the archive path stays readable during the whole pack and is replaced only when
// a pack finishes.
TEST_F(SaveArchiveTest, ExistingFileIsReplacedOnlyByAFinishedArchive) {
  tree_.Write(QStringLiteral("world/Level.sav"), RandomBytes(3 * 1024 * 1024, 3));
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  tree_.Write(QStringLiteral("out/PalSavedInfo.zip"), "an older archive");
  std::atomic<bool> cancel{false};
  bool saw_old_file_while_packing = false;
  // At the first progress report after data has moved, the old file must still be there, so the
  // new archive is not written at the final path while packing.
  const PackProgress check = [&](qint64 done, qint64) {
    // A report with zero bytes done comes before any data is read and is ignored.
    if (done == 0) return;
    saw_old_file_while_packing = ReadAll(Archive()) == QByteArray("an older archive");
    cancel = true;
  };
  // Error and stats are not requested; only the cancel flag is passed.
  EXPECT_FALSE(PackSaveFolder(World(), Archive(), check, nullptr, nullptr, &cancel));
  EXPECT_TRUE(saw_old_file_while_packing) << "never deleted first";
  // The cancelled pack left the old content as it was.
  EXPECT_EQ(ReadAll(Archive()), QByteArray("an older archive")) << "a stopped pack leaves it";
  // No temporary file from the cancelled pack remains beside the old archive.
  EXPECT_EQ(FolderEntries(tree_.Path(QStringLiteral("out"))), QStringList{"PalSavedInfo.zip"});

  // A full pack afterwards replaces the old file with a valid archive.
  ASSERT_TRUE(PackSaveFolder(World(), Archive()));
  RawArchive raw;
  ASSERT_TRUE(ParseRaw(ReadAll(Archive()), &raw));
  EXPECT_EQ(EntryNames(raw), (QStringList{"Level.sav", "Players/a.sav"}));
}

// 24 MiB of random data spans many chunks, so cancelling at the first progress report leaves most
// of the file unread.
TEST_F(SaveArchiveTest, CancelStopsPackingWithinAChunk) {
  tree_.Write(QStringLiteral("world/Level.sav"), RandomBytes(24 * 1024 * 1024, 9));
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  std::atomic<bool> cancel{false};
  qint64 done_at_cancel = -1;
  qint64 last_done = 0;
  // Records the first nonzero progress and sets the cancel flag there; last_done keeps each later
  // report.
  const PackProgress stop = [&](qint64 done, qint64) {
    last_done = done;
    if (done > 0 && done_at_cancel < 0) {
      done_at_cancel = done;
      cancel = true;
    }
  };
  QString error;
  EXPECT_FALSE(PackSaveFolder(World(), Archive(), stop, &error, nullptr, &cancel));
  EXPECT_TRUE(error.contains(QStringLiteral("cancelled"))) << error.toStdString();
  // Chunks already handed to the workers finish; nothing new is read.
  EXPECT_LE(last_done - done_at_cancel, 8 * 1024 * 1024);
  // A cancelled pack leaves neither an archive nor a temporary file in "out".
  EXPECT_TRUE(FolderEntries(tree_.Path(QStringLiteral("out"))).isEmpty());
}

// A file that shrinks while it is read must fail the pack and leave the older archive untouched.
TEST_F(SaveArchiveTest, FileShortenedWhilePackedFailsAndLeavesNothing) {
  const QString big = tree_.Write(QStringLiteral("world/Level.sav"), QByteArray());
  // truncate makes a 64 MiB sparse file without writing its data, so the test costs little disk
  // space.
  ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), 64 * 1024 * 1024), 0);  // sparse
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  tree_.Write(QStringLiteral("out/PalSavedInfo.zip"), "an older archive");
  bool truncated = false;
  // After the first data is reported, cuts the file to 0 bytes, so the rest of its expected length
  // can no longer be read.
  const PackProgress shorten = [&](qint64 done, qint64) {
    if (!truncated && done > 0) {
      truncated = ::truncate(QFile::encodeName(big).constData(), 0) == 0;
    }
  };
  QString error;
  EXPECT_FALSE(PackSaveFolder(World(), Archive(), shorten, &error));
  EXPECT_TRUE(truncated);
  // The error names the file that changed.
  EXPECT_TRUE(error.contains(QStringLiteral("Level.sav"))) << error.toStdString();
  // The older archive is left as it was, and no temporary file stays beside it.
  EXPECT_EQ(FolderEntries(tree_.Path(QStringLiteral("out"))), QStringList{"PalSavedInfo.zip"});
  EXPECT_EQ(ReadAll(Archive()), QByteArray("an older archive"));
}

// The two ways the game may write Level.sav while it is packed.
enum class Change { kAppend, kRewriteInPlace };

// One parameter set: a name, the size of Level.sav and the kind of change.
struct ChangeCase {
  const char* label;
  qint64 size;  // of Level.sav, the first file packed
  Change change;
};

class FileChangedWhilePackedTest : public SaveArchiveTest,
                                   public ::testing::WithParamInterface<ChangeCase> {};

// The game (or a local server) writing Level.sav while it is packed: appended to, or rewritten in
// place block by block with the same size. The change comes from the packer's own progress report,
// after the first data of the file has been read (for a small file: after all of it). The pack
// fails naming the file, and the archive that stood there before is kept.
TEST_P(FileChangedWhilePackedTest, FailsNamingTheFileAndKeepsThePreviousArchive) {
  // Seed 5 makes the original content; the in-place rewrite below uses seed 6 for different bytes
  // of the same length.
  const QString level =
      tree_.Write(QStringLiteral("world/Level.sav"), RandomBytes(GetParam().size, 5));
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  tree_.Write(QStringLiteral("out/PalSavedInfo.zip"), "an older archive");
  bool changed = false;
  const PackProgress change = [&](qint64 done, qint64) {
    // Changes the file only once, and only after data has been reported.
    if (changed || done == 0) return;
    QFile file(level);
    if (GetParam().change == Change::kAppend) {
      changed = file.open(QIODevice::Append) && file.write(TextBytes(4096)) == 4096;
    } else {
      const QByteArray other = RandomBytes(GetParam().size, 6);
      // ReadWrite without truncation overwrites the bytes in place, so the length stays the same
      // and length alone does not show the change.
      changed = file.open(QIODevice::ReadWrite) && file.write(other) == other.size();
    }
  };
  QString error;
  EXPECT_FALSE(PackSaveFolder(World(), Archive(), change, &error));
  EXPECT_TRUE(changed);
  // The whole error text is checked, not just the file name.
  EXPECT_EQ(error,
            QStringLiteral("Level.sav changed while it was packed; close the game and try again"));
  EXPECT_EQ(ReadAll(Archive()), QByteArray("an older archive"));
  EXPECT_EQ(FolderEntries(tree_.Path(QStringLiteral("out"))), QStringList{"PalSavedInfo.zip"});
}

// Large and small files, each appended to and rewritten in place; a 100-byte file has been read
// whole before the first report.
INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedWhilePackedTest,
    ::testing::Values(ChangeCase{"LargeAppended", 24 * 1024 * 1024, Change::kAppend},
                      ChangeCase{"LargeRewrittenInPlace", 5 * 1024 * 1024, Change::kRewriteInPlace},
                      ChangeCase{"SmallAppended", 100, Change::kAppend},
                      ChangeCase{"SmallRewrittenInPlace", 100, Change::kRewriteInPlace}),
    [](const ::testing::TestParamInfo<ChangeCase>& param_info) { return param_info.param.label; });

// The owner's choice to leave WorldOption.sav or the game's backup/ folder out: only the top-level
// ones go, and the list the check judges is the list packed.
TEST_F(SaveArchiveTest, FilterLeavesOutWorldOptionAndBackups) {
  // Besides the files the filter can drop, there are look-alikes it must keep: a WorldOption.sav
  // inside Players and a top-level file whose name begins with "backup".
  tree_.Write(QStringLiteral("world/Level.sav"), "level");
  tree_.Write(QStringLiteral("world/WorldOption.sav"), "option");
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  tree_.Write(QStringLiteral("world/Players/WorldOption.sav"), "not the world's");
  tree_.Write(QStringLiteral("world/backup/world/1/Level.sav"), "old level");
  tree_.Write(QStringLiteral("world/backupnotes.txt"), "kept");
  struct FilterCase {
    PackFilter filter;
    QStringList entries;
  };
  // Expected names in packing order: top-level files first in byte order, then subfolder files, so
  // "Players" (P = 0x50) comes before "backup" (b = 0x62). The first flag drops the top-level
  // WorldOption.sav and the second drops the top-level backup folder.
  const FilterCase cases[] = {
      {{},
       {"Level.sav", "WorldOption.sav", "backupnotes.txt", "Players/WorldOption.sav",
        "Players/a.sav", "backup/world/1/Level.sav"}},
      {{true, false},
       {"Level.sav", "backupnotes.txt", "Players/WorldOption.sav", "Players/a.sav",
        "backup/world/1/Level.sav"}},
      {{false, true},
       {"Level.sav", "WorldOption.sav", "backupnotes.txt", "Players/WorldOption.sav",
        "Players/a.sav"}},
      {{true, true}, {"Level.sav", "backupnotes.txt", "Players/WorldOption.sav", "Players/a.sav"}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.entries.join(u' ').toStdString());
    // Each pack writes the same archive path again, replacing the result of the previous case.
    ASSERT_TRUE(PackSaveFolder(World(), Archive(), {}, nullptr, nullptr, nullptr, c.filter));
    RawArchive raw;
    ASSERT_TRUE(ParseRaw(ReadAll(Archive()), &raw));
    EXPECT_EQ(EntryNames(raw), c.entries);
    QList<SaveSourceFile> listed;
    // The listing must give the same names in the same order as the archive for the same filter.
    ASSERT_TRUE(ListSaveFiles(World(), &listed, nullptr, c.filter));
    QStringList names;
    for (const SaveSourceFile& file : listed) names << file.name;
    EXPECT_EQ(names, c.entries);
  }
}

// A list packed as it was listed (and checked): a file added since is not packed, and one that was
// written since fails the pack, naming it, with the old archive left as it was.
TEST_F(SaveArchiveTest, AListedSetIsPackedAsListedAndAFileChangedSinceFailsThePack) {
  // Files are listed once and that list is packed later, twice.
  tree_.Write(QStringLiteral("world/Level.sav"), "level");
  tree_.Write(QStringLiteral("world/Players/a.sav"), "player");
  QList<SaveSourceFile> listed;
  ASSERT_TRUE(ListSaveFiles(World(), &listed));
  // Added after the listing, so packing the list must leave it out.
  tree_.Write(QStringLiteral("world/Players/b.sav"), "added after the listing");
  PackStats stats;
  QString error;
  ASSERT_TRUE(PackSaveFiles(World(), listed, Archive(), {}, &error, &stats)) << error.toStdString();
  RawArchive raw;
  ASSERT_TRUE(ParseRaw(ReadAll(Archive()), &raw));
  EXPECT_EQ(EntryNames(raw), (QStringList{"Level.sav", "Players/a.sav"}));
  EXPECT_EQ(stats.entries, 2);

  const QByteArray before = ReadAll(Archive());
  // Rewriting a listed file after the listing must make packing that list fail.
  tree_.Write(QStringLiteral("world/Players/a.sav"), "player, written again by the game");
  EXPECT_FALSE(PackSaveFiles(World(), listed, Archive(), {}, &error));
  // The error text is the one ChangedSinceCheckedText gives for the file's relative path.
  EXPECT_EQ(error, ChangedSinceCheckedText(QStringLiteral("Players/a.sav")));
  // The archive from the first pack is byte for byte unchanged.
  EXPECT_EQ(ReadAll(Archive()), before);
}

// A FIFO, a file deleted during packing and a file replaced by a FIFO during packing are all left
// out, and the pack still succeeds.
TEST_F(SaveArchiveTest, VanishedFilesAndNonRegularEntriesAreSkipped) {
  tree_.Write(QStringLiteral("world/a.sav"), "first");
  // "a2.fifo" sorts right after "a.sav" because "." (0x2E) is below "2" (0x32), so it is met
  // before b.sav and c.sav.
  ASSERT_EQ(::mkfifo(QFile::encodeName(World() + QStringLiteral("/a2.fifo")).constData(), 0600), 0);
  const QString removed = tree_.Write(QStringLiteral("world/b.sav"), "removed");
  const QString fifo = tree_.Write(QStringLiteral("world/c.sav"), "becomes a fifo");
  tree_.Write(QStringLiteral("world/d.sav"), "last");
  bool swapped = false;
  // After the first entry, before the next file is opened: one file disappears, another one
  // turns into a FIFO (which must not block the packer).
  const PackProgress swap = [&](qint64 done, qint64) {
    // a.sav holds 5 bytes, so at least 5 bytes done means its entry is through.
    if (swapped || done < 5) return;
    swapped = QFile::remove(removed) && QFile::remove(fifo) &&
              ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
  };
  PackStats stats;
  // Opening a FIFO for reading could block forever; the pack has to return.
  ASSERT_TRUE(PackSaveFolder(World(), Archive(), swap, nullptr, &stats));
  EXPECT_TRUE(swapped);
  EXPECT_EQ(stats.skipped, 2);
  RawArchive raw;
  ASSERT_TRUE(ParseRaw(ReadAll(Archive()), &raw));
  // Only the two regular files that still exist are packed.
  EXPECT_EQ(EntryNames(raw), (QStringList{"a.sav", "d.sav"}));
  // unzip -t passing shows the left-out files left no broken record behind.
  const ToolRun unzip = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), Archive()});
  EXPECT_EQ(unzip.exit_code, 0) << unzip.output.toStdString();
}

// A write that fails part-way must fail the pack with an error about writing and leave no file in
// "out".
TEST_F(SaveArchiveTest, WriteFailurePartWayFailsAndLeavesNothing) {
  tree_.Write(QStringLiteral("world/Level.sav"), RandomBytes(6 * 1024 * 1024, 11));
  tree_.Write(QStringLiteral("world/Players/a.sav"), "a");
  // The archive's file system "fills up" after 2 MiB: writes beyond it fail with EFBIG.
  struct rlimit previous {};
  // The old limit and signal handler are kept so both can be restored right after the pack.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct sigaction ignore {};
  struct sigaction previous_action {};
  ignore.sa_handler = SIG_IGN;
  // With SIGXFSZ ignored, a write past the size limit returns an EFBIG error instead of ending the
  // process.
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous_action), 0);
  struct rlimit limited = previous;
  // Only the soft limit is lowered to 2 MiB; 6 MiB of random data cannot be deflated below that.
  limited.rlim_cur = 2 * 1024 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  QString error;
  const bool packed = PackSaveFolder(World(), Archive(), {}, &error);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::sigaction(SIGXFSZ, &previous_action, nullptr);

  // The limit and handler were restored before these checks, so a failing check does not leave
  // them in place.
  EXPECT_FALSE(packed);
  EXPECT_TRUE(error.contains(QStringLiteral("writing"))) << error.toStdString();
  EXPECT_TRUE(FolderEntries(tree_.Path(QStringLiteral("out"))).isEmpty());
}

// An archive whose parent folder does not exist, and a source folder that does not exist, both
// fail.
TEST_F(SaveArchiveTest, ArchiveThatCannotBeCreatedFails) {
  tree_.Write(QStringLiteral("world/Level.sav"), "x");
  QString error;
  EXPECT_FALSE(
      PackSaveFolder(World(), tree_.Path(QStringLiteral("no/such/folder/a.zip")), {}, &error));
  EXPECT_FALSE(error.isEmpty());
  // With a missing save folder, the normal archive path must not be created either.
  EXPECT_FALSE(PackSaveFolder(tree_.Path(QStringLiteral("missing")), Archive()));
  EXPECT_FALSE(QFileInfo::exists(Archive()));
}

// Links pointing outside the save folder are not packed, a link to a folder is not followed, and a
// file link inside the folder packs its target's content.
TEST_F(SaveArchiveTest, LinksOutOfTheFolderAreNotFollowed) {
  const QString outside_file = tree_.Write(QStringLiteral("secret/id_rsa"), "private");
  tree_.Write(QStringLiteral("secret/more/file"), "more");
  tree_.Write(QStringLiteral("world/Level.sav"), "level");
  tree_.Write(QStringLiteral("world/Players/0001.sav"), "player");
  // A file link inside Players whose target lies outside the save folder.
  ASSERT_TRUE(QFile::link(outside_file, World() + QStringLiteral("/Players/0002.sav")));
  // A folder link whose target lies outside; its contents must not appear as backup/ entries.
  ASSERT_TRUE(
      QFile::link(tree_.Path(QStringLiteral("secret")), World() + QStringLiteral("/backup")));
  // A relative link whose target, Level.sav, is inside the folder; its entry keeps the link's own
  // name.
  ASSERT_TRUE(
      QFile::link(QStringLiteral("../Level.sav"), World() + QStringLiteral("/Players/copy.sav")));
  // A folder link back into the save folder; no loop/ entries are expected, so folder links are
  // not followed.
  ASSERT_TRUE(QFile::link(World() + QStringLiteral("/Players"), World() + QStringLiteral("/loop")));
  ASSERT_TRUE(PackSaveFolder(World(), Archive()));
  const QJsonObject check = PythonCheck(Archive(), World());
  QStringList names;
  for (const QJsonValue& e : check.value("entries").toArray())
    names << e.toObject().value("name").toString();
  EXPECT_EQ(names, (QStringList{"Level.sav", "Players/0001.sav", "Players/copy.sav"}));
  EXPECT_TRUE(check.value("all_match").toBool()) << "a link inside the folder packs its target";
}

// Raw deflate of `bytes` at zlib's level 8 (what zip -8 makes), in bytes.
qsizetype ZlibLevel8Size(const QByteArray& bytes) {
  // Raw deflate size of the given bytes at compression level 8, or -1 if zlib fails.
  z_stream stream{};
  // windowBits -15 gives raw deflate without a zlib header or trailer, as in ZIP entry data;
  // memory level 8 is zlib's default.
  if (deflateInit2(&stream, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  // deflateBound gives an output size large enough that a single Z_FINISH call completes the
  // stream.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const qsizetype size = static_cast<qsizetype>(stream.total_out);
  deflateEnd(&stream);
  // Anything but Z_STREAM_END means the stream did not finish, reported as -1.
  return result == Z_STREAM_END ? size : -1;
}

// One entry made of stored, igzip and zlib chunks, entries of each kind alone, and every reader
// the server side might use: each accepts the archive and gets every file back unchanged.
TEST_F(SaveArchiveTest, EveryDeflateEngineGivesOneStreamEveryReaderAccepts) {
  // Requires the packer to use all three chunk kinds in stats, then deflate in every entry, sizes
  // within 2 % of zlib level 8, and acceptance by unzip, 7z and bsdtar.
  const QByteArray game = GameSaveBytes(3 * 1024 * 1024 + 4321, 5);
  const QByteArray text = TextBytes(2 * 1024 * 1024 + 99);
  tree_.Write(QStringLiteral("world/Level.sav"), game);
  tree_.Write(QStringLiteral("world/LevelMeta.sav"), text);
  // Older zlib save, then 1.0 data, then text, then 1.0 data again: every engine change in one
  // deflate stream, changes in the middle of chunks too.
  tree_.Write(QStringLiteral("world/backup/world/mixed.sav"),
              RandomBytes(1536 * 1024, 4) + game.left(2 * 1024 * 1024 + 777) +
                  text.left(1024 * 1024 + 5) + game.mid(12, 1024 * 1024));
  // Two more player files of different sizes and seeds, 300 KiB and 20 KiB.
  tree_.Write(QStringLiteral("world/Players/0001.sav"), GameSaveBytes(300 * 1024, 6));
  tree_.Write(QStringLiteral("world/Players/0002.sav"), GameSaveBytes(20 * 1024, 7));
  PackStats stats;
  ASSERT_TRUE(PackSaveFolder(World(), Archive(), {}, nullptr, &stats));
  // Each counter has to be at least one, so stored, fast and thorough chunks all occur across
  // these files.
  EXPECT_GE(stats.stored_chunks, 1);
  EXPECT_GE(stats.fast_chunks, 1);
  EXPECT_GE(stats.thorough_chunks, 1);

  const QJsonObject check = PythonCheck(Archive(), World());
  EXPECT_TRUE(check.value("testzip").isNull()) << "python zipfile found a bad entry";
  EXPECT_TRUE(check.value("all_match").toBool());
  QHash<QString, double> packed;
  for (const QJsonValue& value : check.value("entries").toArray()) {
    const QJsonObject e = value.toObject();
    EXPECT_EQ(e.value("method").toInt(), 8) << e.value("name").toString().toStdString();
    packed.insert(e.value("name").toString(), e.value("compress_size").toDouble());
  }
  ASSERT_EQ(packed.size(), 5);
  // The game's data is deflated, not stored, and within 2 % of zip -8's size (where igzip's
  // levels 1 and 2 would be beyond); text-like data (where igzip would lose more than 2 %) too.
  const double game_level8 = static_cast<double>(ZlibLevel8Size(game));
  // Requires zlib to shrink this data by at least 3 %, so the 2 % bound below really tells deflate
  // apart from storing.
  EXPECT_LT(game_level8, game.size() * 0.97);
  // Level 8 size times 1.02 is the largest compressed size accepted.
  EXPECT_LE(packed.value(QStringLiteral("Level.sav")), game_level8 * 1.02);
  EXPECT_LE(packed.value(QStringLiteral("LevelMeta.sav")),
            static_cast<double>(ZlibLevel8Size(text)) * 1.02);

  struct Reader {
    QString program;
    QStringList arguments;
  };
  const QString extracted = tree_.MakeDir(QStringLiteral("extracted"));
  // unzip and 7z only test the archive; bsdtar extracts it so the files can be compared byte by
  // byte below.
  const QList<Reader> readers = {
      {QStringLiteral("unzip"), {QStringLiteral("-t"), Archive()}},
      {QStringLiteral("7z"), {QStringLiteral("t"), Archive()}},
      {QStringLiteral("bsdtar"),
       {QStringLiteral("-xf"), Archive(), QStringLiteral("-C"), extracted}},
  };
  for (const Reader& reader : readers) {
    const ToolRun run = RunTool(reader.program, reader.arguments);
    EXPECT_EQ(run.exit_code, 0) << reader.program.toStdString() << ": " << run.output.toStdString();
  }
  // Every packed file, including the one under backup/, must come back from bsdtar unchanged.
  for (const QString& name : packed.keys()) {
    EXPECT_EQ(ReadAll(extracted + u'/' + name), ReadAll(World() + u'/' + name))
        << "bsdtar's copy of " << name.toStdString();
  }
}

// DosDateTime puts the DOS date in the high 16 bits and the DOS time in the low 16 bits.
TEST(ZipLayoutTest, DosTimesAndStoredSuffixes) {
  EXPECT_EQ(DosDateTime(315532800), (1u << 21) | (1u << 16));  // 1980-01-01 00:00:00
  // Times before the DOS epoch give the same value as the first DOS second: date 33 (month 1 << 5,
  // day 1) and time 0.
  EXPECT_EQ(DosDateTime(0), (1u << 21) | (1u << 16)) << "clamped to 1980";
  // Second 31 becomes 15 in the time field, since DOS time counts two-second steps.
  EXPECT_EQ(DosDateTime(1709646451),
            ((((2024u - 1980) << 9) | (3u << 5) | 5u) << 16) | ((13u << 11) | (47u << 5) | 15u));
  // Names with these endings are stored, and upper-case endings such as ".ZIP" and ".TGZ" count
  // too.
  for (const char* name :
       {"a.Z", "a.zip", "b/A.ZIP", "a.zoo", "a.arc", "a.lzh", "a.arj", "a.gz", "a.TGZ"}) {
    EXPECT_TRUE(IsStoredEntryName(QString::fromLatin1(name))) << name;
  }
  // Only a whole suffix after a dot counts: ".zipx" does not, and a bare "zip" with no dot does
  // not either.
  for (const char* name : {"Level.sav", "a.zipx", "zip", "a.tar", "a.7z"}) {
    EXPECT_FALSE(IsStoredEntryName(QString::fromLatin1(name))) << name;
  }
}

}  // namespace
}  // namespace quillet
