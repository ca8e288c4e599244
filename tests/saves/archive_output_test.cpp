// The archive's output path in a real temporary folder: what is refused before anything is written
// (FIFO, socket, folder, links, a missing folder), and the final rename replacing only what was
// checked when something else is put at the path between the check and the end. Test thread only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "saves/archive_output.h"

namespace quillet {
namespace {

// Returns the marker "<unreadable>" when the file cannot be opened, so a comparison with expected
// contents fails visibly instead of matching an empty array.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only when the file opened for writing and every byte was written; a short write counts as
// failure.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ArchiveOutputTest : public ::testing::Test {
 protected:
  // Absolute path of `name` inside the test's temporary folder.
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Everything in the folder but the given names: temporary files left behind show up here.
  QStringList Entries() const {
    // System and Hidden are added so FIFOs, sockets and dot-named temporary files are listed too;
    // the list comes in QDir's default name order, which the expected lists in the swap test
    // follow.
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
  }
  QTemporaryDir dir_;
};

// One kind of entry that the output path must refuse: `label` names the test and also selects how
// Make builds the entry.
struct RefusedCase {
  const char* label;
  const char* reason;  // what the refusal says after the path
};

class ArchiveOutputRefused : public ArchiveOutputTest,
                             public ::testing::WithParamInterface<RefusedCase> {
 protected:
  // Makes the case's entry at `path`; false when it cannot be made.
  bool Make(const QString& path) {
    // Native encoding of the path for the POSIX calls mkfifo and bind.
    const QByteArray native = QFile::encodeName(path);
    const QString label = QString::fromLatin1(GetParam().label);
    if (label == QLatin1String("Fifo")) return ::mkfifo(native.constData(), 0644) == 0;
    if (label == QLatin1String("Folder")) return QDir().mkdir(path);
    // The link target is a real file with known contents, so the test can check afterwards that
    // nothing was written through the link.
    if (label == QLatin1String("LinkToFile")) {
      return WriteFile(Path(QStringLiteral("target")), "the target") &&
             QFile::link(Path(QStringLiteral("target")), path);
    }
    // "nowhere" is never created, so this link dangles.
    if (label == QLatin1String("DanglingLink"))
      return QFile::link(Path(QStringLiteral("nowhere")), path);
    // Binding a Unix socket leaves a socket entry at the path that outlives the closed descriptor.
    if (label == QLatin1String("Socket")) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path must hold the path and its terminating NUL (zeroed by `address{}`), so a path as
      // long as sun_path or longer makes the case fail to build.
      if (fd < 0 || native.size() >= static_cast<int>(sizeof(address.sun_path))) return false;
      std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
      const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
      ::close(fd);
      return bound;
    }
    // An unknown label builds nothing, so the test's first assertion fails and names the label.
    return false;
  }
};

TEST_P(ArchiveOutputRefused, BeforeAnythingIsWritten) {
  const QString path = Path(QStringLiteral("out.zip"));
  ASSERT_TRUE(Make(path)) << GetParam().label;
  // lstat records a link as the link itself, so its inode and mode can be compared after the
  // refusal.
  struct stat before {};
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
  const QStringList entries = Entries();

  // The expected reason is the path, one space, then the case's reason text.
  const ArchiveOutputCheck check = CheckArchiveOutput(path);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.reason, path + QLatin1Char(' ') + QString::fromLatin1(GetParam().reason));

  // Open must refuse with exactly the check's reason, and Commit after a failed Open must also
  // fail.
  ArchiveOutputFile file(path);
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.error(), check.reason);
  EXPECT_FALSE(file.Commit());
  // Nothing was made beside it, and the entry is what it was.
  EXPECT_EQ(Entries(), entries);
  struct stat after {};
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
  // The same inode and mode show that the entry was neither replaced nor turned into another kind.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  // Only the LinkToFile case makes "target"; its contents must still be the original text.
  if (QFileInfo::exists(Path(QStringLiteral("target")))) {
    EXPECT_EQ(ReadAll(Path(QStringLiteral("target"))), QByteArray("the target"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArchiveOutputRefused,
    ::testing::Values(RefusedCase{"Fifo", "is a FIFO (named pipe)"},
                      RefusedCase{"Socket", "is a socket"}, RefusedCase{"Folder", "is a folder"},
                      RefusedCase{"LinkToFile",
                                  "is a symbolic link; the archive is not written through links"},
                      RefusedCase{"DanglingLink",
                                  "is a symbolic link; the archive is not written through links"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param_info) { return param_info.param.label; });

// A missing parent is reported by the folder's own path, while a regular file used as a folder is
// reported with the whole output path.
TEST_F(ArchiveOutputTest, AMissingFolderOrAFileAsFolderIsNamed) {
  const QString missing = Path(QStringLiteral("no-such-folder"));
  EXPECT_EQ(CheckArchiveOutput(missing + QStringLiteral("/out.zip")).reason,
            QStringLiteral("the folder %1 does not exist").arg(missing));
  ASSERT_TRUE(WriteFile(Path(QStringLiteral("plain")), "x"));
  EXPECT_EQ(
      CheckArchiveOutput(Path(QStringLiteral("plain/out.zip"))).reason,
      QStringLiteral("a part of %1 is not a folder").arg(Path(QStringLiteral("plain/out.zip"))));
  // A new name in an existing folder passes the check.
  EXPECT_TRUE(CheckArchiveOutput(Path(QStringLiteral("new.zip"))).ok);
}

TEST_F(ArchiveOutputTest, WritesOwnerOnlyAndReplacesTheRegularFileChecked) {
  const QString path = Path(QStringLiteral("out.zip"));
  ASSERT_TRUE(WriteFile(path, "older"));
  // The older file is given 0644 so that the 0600 found at the end shows the archive took its own
  // mode rather than the replaced file's.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  ArchiveOutputFile file(path);
  ASSERT_TRUE(file.Open()) << file.error().toStdString();
  // The archive being written has no name yet: a kill now would leave nothing behind.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.zip")});
  ASSERT_TRUE(file.Write("new ", 4));
  ASSERT_TRUE(file.Write("data", 4));
  // Seeking back and writing "NEW" overwrites only the first three bytes, so "new data" becomes
  // "NEW data".
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(file.Write("NEW", 3));
  ASSERT_TRUE(file.Commit()) << file.error().toStdString();
  EXPECT_EQ(ReadAll(path), QByteArray("NEW data"));
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.zip")});
  struct stat meta {};
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &meta), 0);
  // Masking with 07777 drops the file-type bits and keeps permissions plus setuid, setgid and
  // sticky.
  EXPECT_EQ(meta.st_mode & 07777, 0600u);
}

// What stands at the path when the archive is finished, made between Open and Commit.
struct SwapCase {
  const char* label;
  bool existed;  // a regular file stood there at Open
  // "link" or "fifo" selects those kinds; any other value puts a regular file at the path.
  const char* becomes;
};

class ArchiveOutputSwapped : public ArchiveOutputTest,
                             public ::testing::WithParamInterface<SwapCase> {};

TEST_P(ArchiveOutputSwapped, TheRenameReplacesOnlyWhatWasChecked) {
  const QString path = Path(QStringLiteral("out.zip"));
  // The victim is the link target; its unchanged contents show Commit did not write through the
  // link.
  const QString victim = Path(QStringLiteral("victim"));
  ASSERT_TRUE(WriteFile(victim, "the victim"));
  if (GetParam().existed) {
    ASSERT_TRUE(WriteFile(path, "checked"));
  }
  ArchiveOutputFile file(path);
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Write("archive", 7));

  const QString becomes = QString::fromLatin1(GetParam().becomes);
  // Moved aside, not removed, so that the new entry cannot take over its inode number.
  if (GetParam().existed) {
    ASSERT_TRUE(QFile::rename(path, Path(QStringLiteral("kept"))));
  }
  if (becomes == QLatin1String("link")) {
    ASSERT_TRUE(QFile::link(victim, path));
  } else if (becomes == QLatin1String("fifo")) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
  } else {
    ASSERT_TRUE(WriteFile(path, "another file"));
  }
  // Taken after the swap, so the comparison below shows Commit left the new entry exactly as it
  // was.
  struct stat before {};
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);

  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(
      file.error(),
      path + QStringLiteral(" was changed while the archive was written; it was left as it is"));
  struct stat after {};
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(ReadAll(victim), QByteArray("the victim"));
  if (becomes == QLatin1String("file")) {
    EXPECT_EQ(ReadAll(path), QByteArray("another file"));
  }
  // After Cancel the temporary archive is gone and only the entries the test made remain.
  file.Cancel();
  QStringList expected{QStringLiteral("out.zip"), QStringLiteral("victim")};
  // "kept" sorts before "out.zip", so it goes at the front.
  if (GetParam().existed) expected.prepend(QStringLiteral("kept"));
  EXPECT_EQ(Entries(), expected) << "the temporary archive is removed";
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveOutputSwapped,
                         ::testing::Values(SwapCase{"AbsentBecomesFile", false, "file"},
                                           SwapCase{"AbsentBecomesLink", false, "link"},
                                           SwapCase{"FileBecomesAnotherFile", true, "file"},
                                           SwapCase{"FileBecomesLink", true, "link"},
                                           SwapCase{"FileBecomesFifo", true, "fifo"}),
                         [](const ::testing::TestParamInfo<SwapCase>& param_info) {
                           return param_info.param.label;
                         });

}  // namespace
}  // namespace quillet
