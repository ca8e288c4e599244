// Test fixture for the host simulator (tools/host-simulator): the real program plays the host
// application's part, publishing an encrypted record for the tool and signalling the update event,
// in the system's own objects (POSIX shared memory and semaphore; a Windows file mapping and
// event).
//
// Use one object per test, from the test's own thread. The object owns the process: the
// destructor ends its input and waits for it, and the simulator removes its objects as it ends (on
// Windows they go with it anyway). A typical test:
//
//   quillet::test::HostSimulator host(HOST_SIMULATOR_PATH, "QuilletTest123", key, host_pid,
//   tool_pid); ASSERT_TRUE(host.Serve({"--language=en-us"})) << host.error();   // the record
//   before the tool ShareMapManger manager(options);                                 // reads
//   "en-us" ASSERT_TRUE(host.Send("--language=fr-fr")) << host.error();      // published and
//   signalled
//   ... wait for manager's RecordUpdated ...
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillet::test {

class HostSimulator {
 public:
  HostSimulator(const QString& program, const QString& prefix, const QByteArray& key,
                qint64 host_pid, qint64 tool_pid);
  ~HostSimulator();
  HostSimulator(const HostSimulator&) = delete;
  HostSimulator& operator=(const HostSimulator&) = delete;

  // Starts serving with a first record (switches as host-simulator takes them), published without
  // a signal, as the host has it in place before it starts the tool. True once it is published.
  bool Serve(const QStringList& record);
  // Publishes the record of `switches` ("--language=de-de --token=t", or "--raw=TEXT") and
  // signals the update event; true once the simulator said so.
  bool Send(const QString& switches);
  // Ends the simulator's input and waits for it to end; true when it ended with exit code 0.
  bool Stop();

  qint64 process_id() const { return process_.processId(); }
  // What went wrong last, with the simulator's standard error.
  QString error() const { return error_; }

 private:
  bool ReadPublished();

  const QString program_;
  const QStringList base_arguments_;
  QProcess process_;
  QString error_;
};

}  // namespace quillet::test
