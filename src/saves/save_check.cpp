// The check before an upload: one read of the folder (its entries, the files the packer packs, the
// save header of every .sav), judged for a filter: the sizes, what is missing, what looks wrong.
#include "saves/save_check.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

#include "platform/file_stamp.h"
#include "platform/folder_listing.h"
#include "platform/regular_file.h"
#include "platform/running_programs.h"
#include "saves/save_detection.h"
#include "saves/world_list.h"
#include "saves/zip_layout.h"

namespace quillet {
namespace {

constexpr int kHeaderSize = 12;

bool AllZeros(const QByteArray& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The first bytes of `path`, opened as the packer opens it: never waits on a FIFO put in the
// file's place, never follows a link there. False when it cannot be opened.
bool ReadHead(const QString& path, QByteArray* head, qint64* size) {
  RegularFile file;
  if (!file.Open(path)) return false;
  head->resize(kSaveHeaderReadSize);
  const qint64 got = file.Read(head->data(), kSaveHeaderReadSize);
  if (got < 0) return false;
  head->truncate(static_cast<int>(got));
  *size = file.info().size;
  return true;
}

QString ProblemText(SaveHeaderVerdict verdict, const QString& name) {
  switch (verdict) {
    case SaveHeaderVerdict::kCutShort:
      return CutShortText(name);
    case SaveHeaderVerdict::kDamaged:
      return QStringLiteral("%1 is damaged: its save header does not fit the file.").arg(name);
    case SaveHeaderVerdict::kUnrecognised:
      return QStringLiteral(
                 "%1 has a save header this tool does not recognise; it is uploaded as it is.")
          .arg(name);
    case SaveHeaderVerdict::kSound:
      break;
  }
  return QString();
}

// Canonical, as the packer reads it: a folder picked through a link is the folder it leads to,
// and the files' paths relative to it do not depend on how it was named.
QString CanonicalFolder(const QString& given_folder) {
  if (given_folder.isEmpty()) return QString();
  const QFileInfo given(given_folder);
  return given.exists() ? given.canonicalFilePath() : given.absoluteFilePath();
}

// What the upload packs, counted as the report shows it.
struct PackedFiles {
  QList<const SaveSourceFile*> sav_files;  // the .sav files packed, to judge their headers
  qsizetype count = 0;
  qint64 too_large_size = 0;  // the size of the first file too large for the archive
};

// Counts the files into the report: the sizes packed and left out, the known files present, the
// files too large for the archive.
PackedFiles CountPackedFiles(const QList<SaveSourceFile>& files, const PackFilter& filter,
                             SaveCheckReport* report) {
  const QString backup_prefix = QStringLiteral("backup/");
  PackedFiles packed;
  for (const SaveSourceFile& file : files) {
    if (file.name == QLatin1String("WorldOption.sav")) {
      report->has_world_option = true;
      report->world_option_bytes += file.size;
    }
    if (file.name.startsWith(backup_prefix)) report->backup_bytes += file.size;
    if (IsLeftOut(filter, file.name)) {
      report->saved_bytes += file.size;
      continue;
    }
    report->total_bytes += file.size;
    ++packed.count;
    if (static_cast<quint64>(file.size) >= kZipMaxValue) {
      if (report->too_large.isEmpty()) packed.too_large_size = file.size;
      report->too_large << file.name;
    }
    if (file.name == QLatin1String("Level.sav")) report->has_level = true;
    if (file.name == QLatin1String("LevelMeta.sav")) report->has_level_meta = true;
    if (file.name == QLatin1String(kCoopHostPlayerFile)) report->coop_world = true;
    if (file.name.endsWith(QStringLiteral(".sav"), Qt::CaseInsensitive)) packed.sav_files << &file;
  }
  return packed;
}

// The first reason, in this order, why what the upload packs cannot go: the walk failed, Level.sav
// or Players/ is missing, a file or the file count is beyond the archive.
void JudgeWhatIsPacked(bool walked, const QString& walk_error, const PackedFiles& packed,
                       SaveCheckReport* report) {
  if (!walked) {
    report->blocking_reason = QStringLiteral("The upload would fail: %1.").arg(walk_error);
  } else if (!report->has_level) {
    report->blocking_reason = QStringLiteral("Level.sav is missing: the world cannot be uploaded.");
  } else if (!report->has_players) {
    report->blocking_reason =
        QStringLiteral("Players/ is missing: the folder is not a world save.");
  } else if (!report->too_large.isEmpty()) {
    report->blocking_reason =
        QStringLiteral(
            "%1 is too large for the archive (%2 bytes; a file must stay below 4 GiB): "
            "the upload would fail.")
            .arg(report->too_large.front())
            .arg(packed.too_large_size);
  } else if (packed.count > kZipMaxEntries) {
    report->too_many_files = true;
    report->blocking_reason =
        QStringLiteral(
            "The folder holds %1 files; the archive holds at most %2: the upload would "
            "fail.")
            .arg(packed.count)
            .arg(kZipMaxEntries);
  }
}

// Judges the save header of each packed .sav, by name: a warning for each problem, and a broken
// Level.sav stops the upload unless something else already does.
void JudgeSaveHeaders(QList<const SaveSourceFile*> sav_files,
                      const QHash<QString, SaveHeaderVerdict>& headers, SaveCheckReport* report) {
  std::sort(sav_files.begin(), sav_files.end(),
            [](const SaveSourceFile* a, const SaveSourceFile* b) { return a->name < b->name; });
  for (const SaveSourceFile* file : sav_files) {
    const auto found = headers.constFind(file->name);
    if (found == headers.cend()) continue;  // it could not be opened when it was read
    const SaveHeaderVerdict verdict = *found;
    if (verdict == SaveHeaderVerdict::kSound) continue;
    const QString text = ProblemText(verdict, file->name);
    if (verdict == SaveHeaderVerdict::kUnrecognised) {
      report->unrecognised << file->name;
    } else {
      report->bad_headers << file->name;
      // A broken Level.sav would replace the server's world with a broken one.
      if (file->name == QLatin1String("Level.sav") && report->blocking_reason.isEmpty()) {
        report->blocking_reason = text;
        continue;
      }
    }
    report->warnings << text;
  }
}

// The warnings about the world as a whole: a co-op world's host, and a WorldOption.sav uploaded.
void AddWorldWarnings(const QString& folder, const PackFilter& filter, SaveCheckReport* report) {
  if (report->coop_world) report->warnings << CoopWorldText(HostSteamIdOf(folder));
  if (report->has_world_option && !filter.without_world_option) {
    report->warnings << QStringLiteral(
        "WorldOption.sav is present: it overrides the server's world settings, so later settings "
        "changes will seem to do nothing.");
  }
}

}  // namespace

QString CutShortText(const QString& name) {
  return QStringLiteral("%1 is cut short: it may have been copied while the game was writing it.")
      .arg(name);
}

SaveHeaderVerdict JudgeSaveHeader(const QByteArray& head, qint64 file_size) {
  if (file_size <= 0 || head.size() < kHeaderSize || file_size < kHeaderSize) {
    return SaveHeaderVerdict::kCutShort;
  }
  if (AllZeros(head.left(kHeaderSize))) return SaveHeaderVerdict::kDamaged;
  // The outer "CNK" header: its magic at the start or where every header keeps its magic.
  int base = 0;
  if (head.startsWith("CNK") || head.mid(8, 3) == "CNK") {
    base = kHeaderSize;
    if (head.size() < base + kHeaderSize || file_size < base + kHeaderSize) {
      return SaveHeaderVerdict::kCutShort;
    }
  }
  const QByteArray inner = head.mid(base, kHeaderSize);
  if (AllZeros(inner)) return SaveHeaderVerdict::kDamaged;
  const QByteArray magic = inner.mid(8, 3);
  const char type = inner[11];
  const qint64 stored = qFromLittleEndian<quint32>(inner.constData() + 4);
  const qint64 data = file_size - base - kHeaderSize;
  if (magic == "PlZ" && type == 0x32) {
    return data > 0 ? SaveHeaderVerdict::kSound : SaveHeaderVerdict::kCutShort;
  }
  if ((magic == "PlZ" || magic == "PlM") && type == 0x31) {
    if (data <= 0 || data < stored) return SaveHeaderVerdict::kCutShort;
    if (data > stored) return SaveHeaderVerdict::kDamaged;
    return SaveHeaderVerdict::kSound;
  }
  return SaveHeaderVerdict::kUnrecognised;
}

QStringList RunningGameWarnings(const QString& proc_root) {
  QStringList warnings;
  const QStringList clients = GameClientPrograms();
  const QStringList running = FindRunningPrograms(clients + LocalServerPrograms(), proc_root);
  for (const QString& program : running) {
    warnings << (clients.contains(program)
                     ? QStringLiteral("Palworld is running (%1): close the game before uploading, "
                                      "or it may write the save while it is packed.")
                     : QStringLiteral("A local Palworld dedicated server is running (%1): stop it "
                                      "before uploading, or it may write the save while it is "
                                      "packed."))
                    .arg(program);
  }
  return warnings;
}

SaveFolderScan ScanSaveFolder(const QString& given_folder) {
  SaveFolderScan scan;
  scan.folder = CanonicalFolder(given_folder);
  QList<FolderEntry> top;
  if (scan.folder.isEmpty() ||
      ListFolder(scan.folder, &top, &scan.unreadable_reason) != FolderListing::kListed) {
    if (scan.unreadable_reason.isEmpty())
      scan.unreadable_reason = QStringLiteral("it does not exist");
    return scan;
  }
  scan.folder_readable = true;
  scan.has_players = HoldsPlayersFolder(top);
  // What the upload packs, listed as the packer lists it: regular files and links to files
  // inside the folder; FIFOs, sockets, devices, links leading out and linked folders are left
  // out, so a Level.sav or a Players/ that is such a link counts as missing. Listed whole, so
  // that the sizes a filter saves are known.
  scan.walked = ListSaveFiles(scan.folder, &scan.files, &scan.walk_error);
  for (const SaveSourceFile& file : scan.files) {
    if (!file.name.endsWith(QStringLiteral(".sav"), Qt::CaseInsensitive)) continue;
    QByteArray head;
    qint64 size = 0;
    if (ReadHead(file.path, &head, &size))
      scan.headers.insert(file.name, JudgeSaveHeader(head, size));
  }
  return scan;
}

SaveCheckReport JudgeSaveFolder(const SaveFolderScan& scan, const PackFilter& filter) {
  SaveCheckReport report;
  if (!scan.folder_readable) {
    report.blocking_reason =
        QStringLiteral("The folder cannot be read: %1").arg(scan.unreadable_reason);
    return report;
  }
  report.folder_readable = true;
  report.has_players = scan.has_players;
  const PackedFiles packed = CountPackedFiles(scan.files, filter, &report);
  JudgeWhatIsPacked(scan.walked, scan.walk_error, packed, &report);
  if (!report.has_level_meta)
    report.warnings << QStringLiteral(
        "LevelMeta.sav is missing: the server may not list the world.");
  JudgeSaveHeaders(packed.sav_files, scan.headers, &report);
  AddWorldWarnings(scan.folder, filter, &report);
  return report;
}

bool ScanStillCurrent(const SaveFolderScan& scan) {
  if (!scan.folder_readable) return false;
  return std::all_of(scan.files.begin(), scan.files.end(), [](const SaveSourceFile& file) {
    FileStamp now;
    return ReadFileStamp(file.path, &now) && now == file.stamp;
  });
}

SaveCheckReport CheckSaveFolder(const QString& folder, const PackFilter& filter) {
  return JudgeSaveFolder(ScanSaveFolder(folder), filter);
}

}  // namespace quillet
