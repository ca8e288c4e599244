// The interrupted-writer helper of the kill test: saves the local settings file, or packs a save
// folder into the upload archive, through the real code, one generation after another, printing
// "begin G" and "end G" around each save straight to standard output (unbuffered), until it is
// killed. It ends by itself after a bounded number of generations or 60 seconds.
//
//   interrupted-writer settings FILE FIRST_GENERATION
//   interrupted-writer archive SAVE_FOLDER ARCHIVE FIRST_GENERATION
#include "e2e/interrupted_writes.h"
#include "saves/save_archive.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <unistd.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 kMaxGenerations = 100000;
constexpr qint64 kMaxLifetimeMs = 60000;

void Say(const char* prefix, qint64 generation) {
  const QByteArray line = prefix + QByteArray::number(generation) + '\n';
  const ssize_t written =
      ::write(STDOUT_FILENO, line.constData(), static_cast<size_t>(line.size()));
  (void)written;
}

bool SaveSettings(const QString& file, qint64 generation) {
  return quillet::test::GenerationOptions(generation).SaveToFile(file);
}

bool PackArchive(const QString& folder, const QString& archive, qint64 generation) {
  QFile marker(folder + QStringLiteral("/generation.txt"));
  if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  marker.write(quillet::test::GenerationFileBytes(generation));
  marker.close();
  QString error;
  if (quillet::PackSaveFolder(folder, archive, {}, &error)) return true;
  std::fprintf(stderr, "packing failed: %s\n", qPrintable(error));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool settings = argc == 4 && std::strcmp(argv[1], "settings") == 0;
  const bool archive = argc == 5 && std::strcmp(argv[1], "archive") == 0;
  if (!settings && !archive) {
    std::fputs("usage: interrupted-writer settings FILE FIRST | archive FOLDER ARCHIVE FIRST\n",
               stderr);
    return 2;
  }
  const qint64 first = QByteArray(argv[argc - 1]).toLongLong();
  QElapsedTimer lifetime;
  lifetime.start();
  for (qint64 generation = first;
       generation < first + kMaxGenerations && lifetime.elapsed() < kMaxLifetimeMs; ++generation) {
    Say(quillet::test::kBeginLine, generation);
    const bool saved = settings ? SaveSettings(QString::fromLocal8Bit(argv[2]), generation)
                                : PackArchive(QString::fromLocal8Bit(argv[2]),
                                              QString::fromLocal8Bit(argv[3]), generation);
    if (!saved) {
      std::fprintf(stderr, "save %lld failed\n", static_cast<long long>(generation));
      return 1;
    }
    Say(quillet::test::kEndLine, generation);
  }
  return 0;
}
