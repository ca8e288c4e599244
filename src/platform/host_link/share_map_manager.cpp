/*
 * Reads the host's record from shared memory and keeps a decoded copy, then watches a named update
 * event on a thread of its own. Construction picks the host and tool process ids, names the
 * mapping, reads the record once and opens the event. On each signal the watch thread reads the
 * record again and queues OnHostUpdated to this object's thread, which passes the language to the
 * callback and emits RecordUpdated. The record is shared between the two threads only through
 * record_lock_.
 */
#include "platform/host_link/share_map_manager.h"

#include "base/app_config.h"
#include "platform/host_link/host_language.h"
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_objects.h"
#include "platform/host_link/host_record_cipher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>

namespace quillet {

ShareMapManger::Options ShareMapManger::Options::FromConfig() {
  Options options;
  const AppConfig& config = AppConfig::Get();
  options.mapping_prefix = config.host_mapping_prefix;
  options.record_key = config.host_record_key.toLatin1();
  return options;
}

ShareMapManger::ShareMapManger(QObject* parent) : ShareMapManger(Options::FromConfig(), parent) {}

ShareMapManger::ShareMapManger(const Options& options, QObject* parent)
    : QObject(parent), options_(options) {
  // A negative host_pid means the parent process; zero, given or found, means no host:
  // mapping_name_ stays empty, no record is read and no watch thread starts.
  const qint64 host_pid = options_.host_pid >= 0 ? options_.host_pid : ParentProcessId();
  if (host_pid == 0) {
    qWarning().noquote() << "ReadShareData failed! parentpid=0";
    return;
  }
  mapping_name_ = HostMappingName(options_.mapping_prefix, host_pid);
  ReadRecord();
  StartWatch(options_.tool_pid >= 0 ? options_.tool_pid : QCoreApplication::applicationPid());
}

ShareMapManger::~ShareMapManger() { Stop(); }

void ShareMapManger::ReadRecord() {
  if (mapping_name_.isEmpty()) return;
  QByteArray hex_text;
  QString error;
  if (!ReadSharedText(mapping_name_, &hex_text, &error)) {
    qWarning().noquote() << "ReadShareData " + error;
    qWarning().noquote() << "ReadShareData failed! hMapFile=0";
    return;
  }
  QByteArray json;
  if (!DecryptHostRecord(hex_text, options_.record_key, &json, &error)) {
    qWarning().noquote() << error;
    qWarning().noquote() << "ReadShareData Decrypt failed! ";
    return;
  }
  // A text that is no JSON object leaves the previous record rather than an empty one.
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
    qWarning().noquote() << "ReadShareData Parse failed! " + parse_error.errorString();
    return;
  }
  USERINFO record;
  // A field that cannot be read is only logged; the record, with whatever ReadObject filled in,
  // still replaces the old one.
  if (!record.ReadObject(document.object(), &error))
    qWarning().noquote() << "ReadShareData field skipped: " + error;
  qWarning().noquote() << "logintoken=" + MaskSecret(record.logintoken);
  qWarning().noquote() << "lan= " + record.lan;
  // Parsing happens outside the lock, so Record and LanguageName on the UI thread wait only for
  // this assignment.
  QMutexLocker lock(&record_lock_);
  record_ = record;
}

void ShareMapManger::StartWatch(qint64 tool_pid) {
  event_name_ = HostEventName(tool_pid);
  qWarning().noquote() << "WatchDataUpdate " + event_name_;
  QString error;
  if (!update_event_.Open(event_name_, &error)) {
    qWarning().noquote() << "WatchDataUpdate open failed: " + error;
    return;
  }
  qWarning().noquote() << "WatchDataUpdate ok";
  // Started last, after update_event_ is open; if Open fails no thread runs and is_watching stays
  // false.
  watcher_ = std::thread([this] { WatchLoop(); });
}

void ShareMapManger::WatchLoop() {
  while (!stop_.load()) {
    const NamedEvent::WaitResult result = update_event_.Wait(options_.wait_slice_ms);
    if (stop_.load()) return;
    // A timeout or a wake only sends the loop back to its stop check; a failed wait ends the
    // thread, which stays joinable until Stop.
    if (result == NamedEvent::WaitResult::kTimedOut || result == NamedEvent::WaitResult::kWoken)
      continue;
    if (result == NamedEvent::WaitResult::kFailed) {
      qWarning().noquote() << "WatchDataUpdate wait failed";
      return;
    }
    ReadRecord();
    // Runs on this object's thread; dropped if the object is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { OnHostUpdated(); }, Qt::QueuedConnection);
  }
}

void ShareMapManger::OnHostUpdated() {
  if (language_callback_) language_callback_(LanguageName());
  emit RecordUpdated();
}

void ShareMapManger::SetLanguageCallback(LanguageCallback callback) {
  language_callback_ = std::move(callback);
  if (language_callback_) language_callback_(LanguageName());
}

USERINFO ShareMapManger::Record() const {
  QMutexLocker lock(&record_lock_);
  return record_;
}

QString ShareMapManger::LanguageName() const {
  QMutexLocker lock(&record_lock_);
  return HostLanguageName(record_.lan);
}

void ShareMapManger::Stop() {
  if (!watcher_.joinable()) return;
  // The flag is set before the wake, so the woken loop sees it after its wait and returns instead
  // of reading once more.
  stop_.store(true);
  update_event_.Wake();  // ends the watcher's wait at once; its bounded wait is the fallback
  watcher_.join();
  // Closed only after join, so the event is never closed under a waiting thread.
  update_event_.Close();
}

}  // namespace quillet
