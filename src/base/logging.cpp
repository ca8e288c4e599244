/*
 * Installs a Qt message handler that formats each record and writes it under one lock to a file,
 * or to standard error when no file is open. InitLogging picks the file and installs the handler
 * only once. WriteRecord rotates the file before a record would push it past the cap.
 * ShutdownLogging puts back the earlier handler. All of these share one LogState.
 */
#include "base/logging.h"

#include "base/install_layout.h"
#include "base/own_log_file.h"
#include "base/process_ids.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <cstdio>

namespace quillet {
namespace {

struct LogState {
  QMutex lock;
  QFile file;
  QString path;  // the file's name (the file is opened from a descriptor)
  qint64 max_size = kDefaultLogCap;
  QtMessageHandler previous = nullptr;
  bool active = false;
};

LogState& State() {
  static LogState* state = new LogState;  // outlives every thread that may still log
  return *state;
}

// Maps Qt's message types onto the 0–3 scale that SeverityName uses; debug counts as info.
int Severity(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
      return 0;
    case QtWarningMsg:
      return 1;
    case QtCriticalMsg:
      return 2;
    case QtFatalMsg:
      return 3;
  }
  return 0;
}

QByteArray FormatRecord(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QDateTime now = QDateTime::currentDateTime();
  QByteArray file = context.file ? QByteArray(context.file) : QByteArray("unknown");
  const int slash = file.lastIndexOf('/');
  // Only the base name of the source file is kept: "src/base/logging.cpp" becomes "logging.cpp".
  if (slash >= 0) file = file.mid(slash + 1);
  QByteArray record;
  record.reserve(text.size() + 96);
  record += '[';
  record += QByteArray::number(CurrentProcessId());
  record += ':';
  record += QByteArray::number(CurrentThreadId());
  record += ':';
  record += now.toString(QStringLiteral("MMdd/HHmmss.zzz")).toLatin1();
  record += ':';
  record += SeverityName(Severity(type));
  record += ':';
  record += file;
  record += '(';
  record += QByteArray::number(context.line);
  record += ")] ";
  record += text.toUtf8();
  record += '\n';
  return record;
}

// Moves the full file aside as "<name>.1" (replacing an older one) and starts a new one.
void Rotate(LogState& state) {
  const QString path = state.path;
  state.file.close();
  const QString old_path = path + QStringLiteral(".1");
  QFile::remove(old_path);
  QFile::rename(path, old_path);
  // If the new file cannot be opened, the path is cleared and the file stays closed, so later
  // records go to standard error.
  if (!OpenOwnLogFile(state.file, path)) state.path.clear();
}

void WriteRecord(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QByteArray record = FormatRecord(type, context, text);
  LogState& state = State();
  {
    QMutexLocker locker(&state.lock);
    if (state.file.isOpen()) {
      // Rotation needs a positive cap and a non-empty file, so a record larger than the cap is
      // still written to a fresh file instead of causing rotation after rotation. Example: with a
      // cap of 1,048,576, a file of 1,048,000 bytes and a record of 600 bytes, the sum 1,048,600
      // is over the cap, so the file is rotated first.
      if (state.max_size > 0 && state.file.size() > 0 &&
          state.file.size() + record.size() > state.max_size)
        Rotate(state);
      // Checked again because Rotate may have failed to reopen the file.
      if (state.file.isOpen()) {
        state.file.write(record);
        state.file.flush();
      }
    } else {
      std::fwrite(record.constData(), 1, static_cast<size_t>(record.size()), stderr);
    }
  }
  // A fatal record aborts only after it has been written and the lock released.
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

const char* SeverityName(int severity) {
  switch (severity) {
    case 1:
      return "WARNING";
    case 2:
      return "ERROR";
    case 3:
      return "FATAL";
    default:
      return "INFO";
  }
}

QString InitLogging(const QString& file_path, const QString& fallback_dir, qint64 max_size) {
  LogState& state = State();
  QString in_use;
  // An installed program's folder is a system folder even where it is writable (root).
  const bool installed = IsInstalledProgramFolder(QFileInfo(file_path).absolutePath());
  {
    QMutexLocker locker(&state.lock);
    // Calling this again closes the old file first; the handler stays installed.
    if (state.file.isOpen()) state.file.close();
    state.max_size = max_size;
    const QString fallback_path = QDir(fallback_dir).filePath(QFileInfo(file_path).fileName());
    // An installed program skips its own folder and goes straight to the fallback; an empty
    // fallback_dir leaves records on standard error.
    if (!installed && OpenOwnLogFile(state.file, file_path)) {
      in_use = file_path;
    } else if (!fallback_dir.isEmpty() && QDir().mkpath(fallback_dir) &&
               OpenOwnLogFile(state.file, fallback_path)) {
      in_use = fallback_path;
    }
    state.path = in_use;
    // The handler is installed only once, so previous keeps the handler that was there before
    // rather than WriteRecord itself.
    if (!state.active) {
      state.previous = qInstallMessageHandler(WriteRecord);
      state.active = true;
    }
  }
  const QString target = in_use.isEmpty() ? QStringLiteral("standard error") : in_use;
  // Logged after the lock is released, because the message passes through WriteRecord, which takes
  // the same lock.
  if (in_use != file_path && installed)
    qInfo().noquote() << "Installed program; logging to" << target;
  else if (in_use != file_path)
    qWarning().noquote() << "Log file" << file_path << "is not writable or not ours; logging to"
                         << target;
  return in_use;
}

void ShutdownLogging() {
  LogState& state = State();
  QMutexLocker locker(&state.lock);
  if (!state.active) return;
  qInstallMessageHandler(state.previous);
  state.active = false;
  state.file.close();
}

QString LogFilePath() {
  LogState& state = State();
  QMutexLocker locker(&state.lock);
  // Empty while records go to standard error.
  return state.file.isOpen() ? state.path : QString();
}

}  // namespace quillet
