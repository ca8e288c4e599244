// The link to the host application that started the tool. The host publishes an encrypted record
// (user information and its UI language) in shared memory named after its own process id, and
// posts an update event named after the tool's process id whenever the record changes. This object
// reads the record once when it is built, then a watch thread waits for the event, reads the record
// again and notifies the UI thread, where the language callback runs with the host's language.
//
// Lives on the UI thread (the thread that builds it); only the watch thread is its own. Failures
// are logged as warnings and leave the record as it was; nothing is shown to the user.
//
// How a window uses it: build one in the window's constructor, and at the end of its start-up call
// SetLanguageCallback with the window's language switch; the callback runs at once with the current
// language ("en" without a host) and again on the UI thread after each update from the host.
#pragma once

#include "platform/host_link/host_objects.h"
#include "platform/host_link/host_record.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace quillet {

class ShareMapManger : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString mapping_prefix;
    QByteArray record_key;  // the 16 ASCII bytes of the shared key string
    qint64 host_pid = -1;   // -1: this process's parent; 0: no host
    qint64 tool_pid = -1;   // -1: this process
    // The longest the watch thread waits for the event before it looks at its stop flag again.
    int wait_slice_ms = 250;

    // Prefix and key from the program's configuration, real process ids.
    static Options FromConfig();
  };
  using LanguageCallback = std::function<void(const QString& language_name)>;

  explicit ShareMapManger(QObject* parent = nullptr);
  explicit ShareMapManger(const Options& options, QObject* parent = nullptr);
  ~ShareMapManger() override;

  // Stores `callback` and calls it at once with the current language name; afterwards it runs on
  // this object's thread after each update from the host.
  void SetLanguageCallback(LanguageCallback callback);

  // Copies of the current record and of its language name ("en" when the host gave none).
  USERINFO Record() const;
  QString LanguageName() const;

  bool has_host() const { return !mapping_name_.isEmpty(); }
  bool is_watching() const { return watcher_.joinable(); }
  QString mapping_name() const { return mapping_name_; }
  QString event_name() const { return event_name_; }

  // Ends the watch thread and waits for it (the destructor does this too).
  void Stop();

 signals:
  // On this object's thread, after the host signalled an update and the record was read again.
  void RecordUpdated();

 private:
  void ReadRecord();
  void StartWatch(qint64 tool_pid);
  void WatchLoop();
  void OnHostUpdated();

  const Options options_;
  QString mapping_name_;  // empty when there is no host
  QString event_name_;
  mutable QMutex record_lock_;
  USERINFO record_;  // guarded by record_lock_
  NamedEvent update_event_;
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  LanguageCallback language_callback_;
};

}  // namespace quillet
