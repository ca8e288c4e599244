// The upload archive's packer: folder walk, entry writing (deflated through ChunkDeflater, or
// stored), central directory, atomic commit.
#include "saves/save_archive.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "platform/file_stamp.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "saves/archive_output.h"
#include "saves/chunk_deflater.h"
#include "saves/fast_deflate.h"
#include "saves/zip_layout.h"

namespace quillet {
namespace {

struct SourceFile {
  QString open_path;  // the file to read (a link inside the folder is resolved)
  QString name;       // entry name, relative with "/"
  qint64 size = 0;    // as enumerated, for progress only
  FileStamp stamp;    // as enumerated
  // Packing a checked list: the file must still be as it was listed (its stamp).
  bool must_match_stamp = false;
};

// The file at `path` as it is listed now: its stamp and size (none when it vanished meanwhile).
SourceFile Listed(const QString& path, const QString& name) {
  SourceFile file;
  file.open_path = path;
  file.name = name;
  if (ReadFileStamp(path, &file.stamp)) file.size = file.stamp.size;
  return file;
}

bool IsInside(const QString& path, const QString& root) {
  return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

// `path` as the file system would reach it: links followed (a dangling one too, as the archive
// writer would write through it), the part that does not exist yet appended to the canonical
// form of the nearest folder that does.
QString ResolvedPath(const QString& path) {
  QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString tail;
  for (int hops = 0; hops < 64; ++hops) {
    const QFileInfo info(current);
    if (info.isSymLink()) {
      current = QDir::cleanPath(info.symLinkTarget());
      continue;
    }
    if (info.exists()) {
      const QString canonical = info.canonicalFilePath();
      return tail.isEmpty() ? canonical : canonical + u'/' + tail;
    }
    const QString parent = info.absolutePath();
    if (parent == current) break;
    tail = tail.isEmpty() ? info.fileName() : info.fileName() + u'/' + tail;
    current = parent;
  }
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Lists every regular file under the folder: files of a folder first, then its sub-folders, each
// by name. Links are followed only to files inside the folder; linked folders are not entered.
// A folder that cannot be read fails the walk; one that vanished meanwhile is passed over.
class FolderWalker {
 public:
  FolderWalker(const QString& canonical_root, const PackFilter& filter)
      : root_(canonical_root), filter_(filter) {}

  bool Walk(const QString& folder, const QString& prefix, std::vector<SourceFile>* files) {
    QList<FolderEntry> entries;
    QString reason;
    switch (ListFolder(folder, &entries, &reason)) {
      case FolderListing::kListed:
        break;
      case FolderListing::kGone:
        qWarning().noquote() << "A save folder vanished while it was packed:" << prefix;
        return true;
      case FolderListing::kFailed:
        error_ = QStringLiteral("the folder %1 cannot be read: %2")
                     .arg(prefix.isEmpty() ? QStringLiteral(".") : prefix.chopped(1), reason);
        return false;
    }
    std::vector<QString> folders;
    for (const FolderEntry& entry : entries) {
      const QString name = prefix + entry.name;
      const QString path = folder + u'/' + entry.name;
      if (IsLeftOut(filter_, entry.kind == FolderEntryKind::kFolder ? name + u'/' : name)) continue;
      switch (entry.kind) {
        case FolderEntryKind::kFile:
          files->push_back(Listed(path, name));
          break;
        case FolderEntryKind::kFolder:
          folders.push_back(entry.name);
          break;
        case FolderEntryKind::kLink: {
          const QString target = QFileInfo(path).canonicalFilePath();
          if (target.isEmpty()) break;  // dangling
          if (!IsInside(target, root_)) {
            qWarning().noquote() << "Not following a link out of the save folder:" << name;
            break;
          }
          if (QFileInfo(target).isFile()) files->push_back(Listed(target, name));
          break;  // linked folders are not entered
        }
        case FolderEntryKind::kOther:
          qWarning().noquote() << "Skipping a save entry that is not a regular file:" << name;
          break;
      }
    }
    for (const QString& child : folders) {
      if (!Walk(folder + u'/' + child, prefix + child + u'/', files)) return false;
    }
    return true;
  }

  const QString& error() const { return error_; }

 private:
  QString root_;
  PackFilter filter_;
  QString error_;
};

// The archive file under its temporary name (ArchiveOutputFile); errors are sticky.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(const QString& path) : file_(path) {}

  // Refuses an output that is not absent or a regular file; the archive is a full copy of the
  // world: owner-only from the start.
  bool Open() {
    if (!file_.Open()) {
      error_ = file_.error();
      return false;
    }
    return true;
  }

  bool Write(const char* data, qint64 size) {
    if (!error_.isEmpty()) return false;
    if (!file_.Write(data, size)) {
      error_ = file_.error();
      return false;
    }
    position_ += size;
    return true;
  }
  bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }

  // Overwrites bytes already written at `offset`, then continues at the end.
  bool Patch(qint64 offset, const QByteArray& bytes) {
    if (!error_.isEmpty()) return false;
    const qint64 end = position_;
    if (!file_.Seek(offset)) {
      error_ = file_.error();
      return false;
    }
    position_ = offset;
    if (!Write(bytes)) return false;
    if (!file_.Seek(end)) {
      error_ = file_.error();
      return false;
    }
    position_ = end;
    return true;
  }

  // Renames the archive into place (flushed to the disk first when it replaces a file).
  bool Commit() {
    if (!error_.isEmpty()) return false;
    if (!file_.Commit()) {
      error_ = file_.error();
      return false;
    }
    return true;
  }

  void Cancel() { file_.Cancel(); }
  qint64 position() const { return position_; }
  const QString& error() const { return error_; }

 private:
  ArchiveOutputFile file_;
  qint64 position_ = 0;
  QString error_;
};

// The file's entry as its local header gives it, before its data: the name, the method, the
// file's times and attributes, its size and where the header begins.
ZipEntry EntryFor(const SourceFile& source, const RegularFileInfo& info, qint64 header_offset) {
  ZipEntry entry;
  entry.name = source.name.toUtf8();
  entry.method = IsStoredEntryName(source.name) ? kZipMethodStored : kZipMethodDeflated;
  entry.modified = info.modified;
  entry.accessed = info.accessed;
  entry.created = info.created;
  entry.read_only = !info.owner_writable;
  entry.hidden = QFileInfo(source.name).fileName().startsWith(u'.');
  entry.uncompressed_size = static_cast<uint32_t>(info.size);
  entry.local_header_offset = static_cast<uint32_t>(header_offset);
  return entry;
}

class Packer {
 public:
  Packer(const PackProgress& progress, qint64 total, const std::atomic<bool>* cancel)
      : progress_(progress),
        total_(total),
        cancel_(cancel),
        deflater_(std::max(1, QThread::idealThreadCount())) {
    const int slot_count = deflater_.threads() * 2 + 2;
    for (int i = 0; i < slot_count; ++i) {
      auto chunk = std::make_unique<DeflateChunk>();
      chunk->input.resize(kDeflateChunkSize);
      free_.push_back(chunk.get());
      slots_.push_back(std::move(chunk));
    }
  }

  // Adds one file. False for a failure that must fail the whole archive; a file that vanished
  // or is no longer a regular file sets `skipped` and returns true.
  bool AddFile(const SourceFile& source, ArchiveWriter* writer, bool* skipped) {
    *skipped = false;
    if (Cancelled()) return false;
    // Taken before the file is opened and again after its last byte is read.
    FileStamp before;
    const bool stamped = ReadFileStamp(source.open_path, &before);
    RegularFile file;
    if (!stamped || !file.Open(source.open_path)) return SkipOrFailUnopened(source, file, skipped);
    if (source.must_match_stamp && !(before == source.stamp))
      return Fail(ChangedSinceCheckedText(source.name));
    const RegularFileInfo& info = file.info();
    if (!FitsTheArchive(source, info, *writer)) return false;

    ZipEntry entry = EntryFor(source, info, writer->position());
    if (!writer->Write(LocalHeader(entry))) return Fail(writer->error());
    uint64_t compressed = 0;
    uint32_t crc = 0;
    if (!CopyData(&file, source, entry, writer, &crc, &compressed)) return false;
    if (!UnchangedSinceOpened(source, before, info)) return false;
    if (compressed >= kZipMaxValue) {
      return Fail(QStringLiteral("the archive would exceed 4 GiB"));
    }
    entry.crc32 = crc;
    entry.compressed_size = static_cast<uint32_t>(compressed);
    if (!writer->Patch(entry.local_header_offset + kZipLocalCrcOffset, LocalHeaderSizes(entry))) {
      return Fail(writer->error());
    }
    entries_.push_back(std::move(entry));
    // Progress counts the file's real size; bring the estimate from the walk in line.
    done_ = done_before_entry_ + std::max(source.size, info.size);
    Report();
    return true;
  }

  bool Finish(ArchiveWriter* writer) {
    if (Cancelled()) return false;
    if (entries_.size() > static_cast<size_t>(kZipMaxEntries)) {
      return Fail(QStringLiteral("too many files for the archive"));
    }
    const qint64 directory_offset = writer->position();
    for (const ZipEntry& entry : entries_) {
      if (!writer->Write(CentralHeader(entry))) return Fail(writer->error());
    }
    const qint64 directory_size = writer->position() - directory_offset;
    if (static_cast<quint64>(writer->position()) >= kZipMaxValue) {
      return Fail(QStringLiteral("the archive would exceed 4 GiB"));
    }
    if (!writer->Write(EndOfCentralDirectory(static_cast<uint16_t>(entries_.size()),
                                             static_cast<uint32_t>(directory_size),
                                             static_cast<uint32_t>(directory_offset)))) {
      return Fail(writer->error());
    }
    return true;
  }

  int entry_count() const { return static_cast<int>(entries_.size()); }
  int chunks(ChunkEngine engine) const { return deflater_.chunks(engine); }
  const QString& error() const { return error_; }

 private:
  bool Fail(const QString& reason) {
    if (error_.isEmpty()) error_ = reason;
    return false;
  }

  // True (and the error set) once the cancel flag is set.
  bool Cancelled() {
    if (!cancel_ || !cancel_->load()) return false;
    Fail(QStringLiteral("packing was cancelled"));
    return true;
  }

  void Report() {
    if (progress_) progress_(std::min(done_, total_), total_);
  }

  // A file that could not be opened: one that is still a regular file fails the archive, one
  // that vanished or is no longer a regular file is skipped (`skipped` set, true).
  bool SkipOrFailUnopened(const SourceFile& source, const RegularFile& file, bool* skipped) {
    FolderEntryKind kind = FolderEntryKind::kOther;
    if (QueryEntryKind(source.open_path, &kind) && kind == FolderEntryKind::kFile) {
      return Fail(QStringLiteral("%1 cannot be read: %2").arg(source.name, file.error_string()));
    }
    qWarning().noquote() << "Skipping a save file that vanished or is no longer a regular file:"
                         << source.name << file.error_string();
    *skipped = true;
    done_ += source.size;
    Report();
    return true;
  }

  // Fails when the file, or the archive before it, is beyond what the archive can hold.
  bool FitsTheArchive(const SourceFile& source, const RegularFileInfo& info,
                      const ArchiveWriter& writer) {
    if (static_cast<quint64>(info.size) >= kZipMaxValue) {
      return Fail(source.name + QStringLiteral(" is too large for the archive"));
    }
    if (static_cast<quint64>(writer.position()) >= kZipMaxValue) {
      return Fail(QStringLiteral("the archive would exceed 4 GiB"));
    }
    return true;
  }

  // Copies the opened file's bytes after the entry's local header, stored or deflated as the
  // entry says; the progress of the entry counts from where it began.
  bool CopyData(RegularFile* file, const SourceFile& source, const ZipEntry& entry,
                ArchiveWriter* writer, uint32_t* crc, uint64_t* compressed) {
    expected_ = file->info().size;
    read_ = 0;
    done_before_entry_ = done_;
    return entry.method == kZipMethodStored
               ? CopyStored(file, source.name, writer, crc, compressed)
               : CopyDeflated(file, source.name, writer, crc, compressed);
  }

  // Fails naming the file when it is not as it was when opened: its stamp, size or identity.
  bool UnchangedSinceOpened(const SourceFile& source, const FileStamp& before,
                            const RegularFileInfo& info) {
    FileStamp after;
    if (!ReadFileStamp(source.open_path, &after) || !(after == before) ||
        before.size != info.size || before.identity.inode != info.identity.inode) {
      return Fail(ChangedWhilePackedText(source.name));
    }
    return true;
  }

  // Reads the next piece of the file (at most one chunk). Fails on a read error and when the
  // file turns out shorter or longer than it was when opened: the save is being changed.
  bool ReadPiece(RegularFile* file, const QString& name, char* buffer, int* size, bool* last) {
    if (Cancelled()) return false;
    const qint64 wanted = std::min<qint64>(kDeflateChunkSize, expected_ - read_);
    const qint64 got = file->Read(buffer, wanted);
    if (got < 0)
      return Fail(QStringLiteral("reading %1 failed: %2").arg(name, file->error_string()));
    if (got < wanted) return Fail(ChangedWhilePackedText(name));
    read_ += got;
    *size = static_cast<int>(got);
    *last = read_ == expected_;
    if (*last) {
      char probe = 0;
      const qint64 more = file->Read(&probe, 1);
      if (more < 0)
        return Fail(QStringLiteral("reading %1 failed: %2").arg(name, file->error_string()));
      if (more > 0) return Fail(ChangedWhilePackedText(name));
    }
    return true;
  }

  bool CopyStored(RegularFile* file, const QString& name, ArchiveWriter* writer, uint32_t* crc,
                  uint64_t* written) {
    char* buffer = slots_.front()->input.data();
    uLong running = crc32(0, nullptr, 0);
    for (bool last = false; !last;) {
      int size = 0;
      if (!ReadPiece(file, name, buffer, &size, &last)) return false;
      running = crc32(running, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(size));
      if (!writer->Write(buffer, size)) return Fail(writer->error());
      *written += static_cast<uint64_t>(size);
      done_ += size;
      Report();
    }
    *crc = static_cast<uint32_t>(running);
    return true;
  }

  bool CopyDeflated(RegularFile* file, const QString& name, ArchiveWriter* writer, uint32_t* crc,
                    uint64_t* written) {
    uLong running = crc32(0, nullptr, 0);
    DeflateChunk* previous = nullptr;
    bool ok = true;
    auto complete_oldest = [&]() {
      DeflateChunk* chunk = in_flight_.front();
      in_flight_.pop_front();
      deflater_.Wait(chunk);
      free_.push_back(chunk);
      if (!ok) return;
      if (!chunk->ok) {
        ok = Fail(QStringLiteral("compressing %1 failed").arg(name));
        return;
      }
      running = crc32_combine(running, chunk->crc32, chunk->input_size);
      if (!writer->Write(chunk->output.data(), chunk->output_size)) {
        ok = Fail(writer->error());
        return;
      }
      *written += static_cast<uint64_t>(chunk->output_size);
      done_ += chunk->input_size;
      Report();
    };

    for (bool last = false; ok && !last;) {
      if (free_.empty()) complete_oldest();
      if (!ok) break;
      DeflateChunk* chunk = free_.back();
      free_.pop_back();
      if (!ReadPiece(file, name, chunk->input.data(), &chunk->input_size, &last)) {
        free_.push_back(chunk);
        ok = false;
        break;
      }
      chunk->last = last;
      chunk->dictionary.clear();
      if (previous) {
        const int keep = std::min(kDeflateWindowSize, previous->input_size);
        const char* tail = previous->input.data() + previous->input_size - keep;
        chunk->dictionary.assign(tail, tail + keep);
      }
      previous = chunk;
      deflater_.Submit(chunk);
      in_flight_.push_back(chunk);
    }
    // Every submitted chunk is waited for, also after a failure: the workers hold them.
    while (!in_flight_.empty()) complete_oldest();
    *crc = static_cast<uint32_t>(running);
    return ok;
  }

  PackProgress progress_;
  qint64 total_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  qint64 done_ = 0;
  qint64 done_before_entry_ = 0;
  qint64 expected_ = 0;
  qint64 read_ = 0;
  ChunkDeflater deflater_;
  std::vector<std::unique_ptr<DeflateChunk>> slots_;
  std::vector<DeflateChunk*> free_;
  std::deque<DeflateChunk*> in_flight_;
  std::vector<ZipEntry> entries_;
  QString error_;
};

bool Failed(const QString& reason, QString* error) {
  qWarning().noquote() << "Packing the save folder failed:" << reason;
  if (error) *error = reason;
  return false;
}

}  // namespace

bool IsLeftOut(const PackFilter& filter, const QString& name) {
  if (filter.without_world_option && name == QLatin1String("WorldOption.sav")) return true;
  if (filter.without_backups && name.startsWith(QLatin1String("backup/"))) return true;
  return false;
}

QString ChangedWhilePackedText(const QString& name) {
  return QStringLiteral("%1 changed while it was packed; close the game and try again").arg(name);
}

QString ChangedSinceCheckedText(const QString& name) {
  return QStringLiteral("%1 changed after it was checked; close the game and try again").arg(name);
}

QString SaveArchivePathIn(const QString& folder) {
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(QString::fromLatin1(kSaveArchiveName));
}

QString SaveArchivePath(QString* error) {
  QString why;
  const QString folder = PrivateWorkFolder(&why);
  if (folder.isEmpty()) {
    qWarning().noquote() << "No private folder for the upload archive:" << why;
    if (error) *error = QStringLiteral("no private folder for the archive: ") + why;
  }
  return SaveArchivePathIn(folder);
}

bool ListSaveFiles(const QString& save_folder, QList<SaveSourceFile>* files, QString* error,
                   const PackFilter& filter) {
  files->clear();
  const QString root = QFileInfo(save_folder).canonicalFilePath();
  if (root.isEmpty() || !QFileInfo(root).isDir()) {
    if (error) *error = QStringLiteral("the save folder does not exist: ") + save_folder;
    return false;
  }
  std::vector<SourceFile> found;
  FolderWalker walker(root, filter);
  const bool walked = walker.Walk(root, QString(), &found);
  for (const SourceFile& file : found)
    files->append({file.open_path, file.name, file.size, file.stamp});
  if (!walked && error) *error = walker.error();
  return walked;
}

bool IsInsideSaveFolder(const QString& save_folder, const QString& archive_path) {
  const QString root = QFileInfo(save_folder).canonicalFilePath();
  if (root.isEmpty()) return false;
  return IsInside(ResolvedPath(archive_path), root);
}

namespace {

// Packs `files` into `archive_path`.
bool PackSourceFiles(const std::vector<SourceFile>& files, const QString& archive_path,
                     const PackProgress& progress, QString* error, PackStats* stats,
                     const std::atomic<bool>* cancel) {
  qint64 total = 0;
  for (const SourceFile& file : files) total += file.size;

  ArchiveWriter writer(archive_path);
  if (!writer.Open()) {
    return Failed(QStringLiteral("the archive cannot be created: ") + writer.error(), error);
  }
  Packer packer(progress, total, cancel);
  int skipped = 0;
  for (const SourceFile& file : files) {
    bool was_skipped = false;
    if (!packer.AddFile(file, &writer, &was_skipped)) {
      writer.Cancel();
      return Failed(packer.error(), error);
    }
    if (was_skipped) ++skipped;
  }
  if (!packer.Finish(&writer) || !writer.Commit()) {
    writer.Cancel();
    return Failed(packer.error().isEmpty() ? writer.error() : packer.error(), error);
  }
  if (stats) {
    stats->entries = packer.entry_count();
    stats->skipped = skipped;
    stats->input_bytes = total;
    stats->archive_bytes = writer.position();
    stats->stored_chunks = packer.chunks(ChunkEngine::kStored);
    stats->fast_chunks = packer.chunks(ChunkEngine::kFast);
    stats->thorough_chunks = packer.chunks(ChunkEngine::kThorough);
    stats->fast_engine = QString::fromLatin1(FastEngineName());
  }
  return true;
}

// The canonical save folder when it exists and `archive_path` may be written for it; empty, with
// the failure logged and put in `error`, otherwise.
QString PackRoot(const QString& save_folder, const QString& archive_path, QString* error) {
  const QString root = QFileInfo(save_folder).canonicalFilePath();
  if (root.isEmpty() || !QFileInfo(root).isDir()) {
    Failed(QStringLiteral("the save folder does not exist: ") + save_folder, error);
    return QString();
  }
  if (archive_path.isEmpty()) {
    Failed(QStringLiteral("no archive path"), error);
    return QString();
  }
  if (IsInsideSaveFolder(root, archive_path)) {
    Failed(QStringLiteral("the archive path lies inside the save folder: ") + archive_path, error);
    return QString();
  }
  return root;
}

}  // namespace

bool PackSaveFolder(const QString& save_folder, const QString& archive_path,
                    const PackProgress& progress, QString* error, PackStats* stats,
                    const std::atomic<bool>* cancel, const PackFilter& filter) {
  const QString root = PackRoot(save_folder, archive_path, error);
  if (root.isEmpty()) return false;
  std::vector<SourceFile> files;
  FolderWalker walker(root, filter);
  if (!walker.Walk(root, QString(), &files)) return Failed(walker.error(), error);
  return PackSourceFiles(files, archive_path, progress, error, stats, cancel);
}

bool PackSaveFiles(const QString& save_folder, const QList<SaveSourceFile>& listed,
                   const QString& archive_path, const PackProgress& progress, QString* error,
                   PackStats* stats, const std::atomic<bool>* cancel) {
  const QString root = PackRoot(save_folder, archive_path, error);
  if (root.isEmpty()) return false;
  std::vector<SourceFile> files;
  files.reserve(static_cast<size_t>(listed.size()));
  for (const SaveSourceFile& file : listed)
    files.push_back({file.path, file.name, file.size, file.stamp, /*must_match_stamp=*/true});
  return PackSourceFiles(files, archive_path, progress, error, stats, cancel);
}

}  // namespace quillet
