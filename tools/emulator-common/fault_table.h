// Faults that tests ask an emulator to inject, one per endpoint (or "*" for every
// endpoint without its own). Guarded by a mutex; used from every httplib worker thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace emulator {

// Upper bounds that keep a faulty emulator from holding a test for long.
constexpr int kMaxFaultDelayMs = 60000;
constexpr qint64 kMaxFaultBodyBytes = 512LL * 1024 * 1024;

struct Fault {
  std::optional<int> status;  // when set, this answer replaces the endpoint's own
  QByteArray body;            // body of the replacing answer
  QString content_type;       // empty: chosen from the body's first byte
  int body_repeat = 1;        // the body is sent this many times in a row (huge bodies)
  int delay_ms = 0;           // wait before answering
  bool drop = false;          // close the connection without any answer
  // With `status`: the endpoint carries out its action first, then this answer replaces its own
  // (a proxy's page in front of a supplier that acted).
  bool acted = false;
  // Close the connection as soon as the request's head is read: the body is never read and the
  // endpoint does nothing.
  bool drop_unread = false;
  qint64 truncate_at = -1;        // send only this many body bytes (the full length is declared)
  int stall_body_ms = 0;          // send half the body, wait this long, then the rest
  qint64 read_bytes_per_sec = 0;  // read the request body at most this fast (0: no limit)
  int count = -1;                 // requests it applies to; -1 until cleared

  static std::optional<Fault> FromJson(const QJsonObject& json, QString* error);
  QJsonObject ToJson() const;
};

class FaultTable {
 public:
  void Set(const QString& endpoint, const Fault& fault);
  void Clear(const QString& endpoint);
  void ClearAll();
  // The fault for the endpoint (or "*"), counting one use of it.
  std::optional<Fault> Take(const QString& endpoint);
  // The fault for the endpoint (or "*") without counting a use (read before the body arrives).
  std::optional<Fault> Peek(const QString& endpoint) const;
  QJsonObject ToJson() const;

 private:
  mutable std::mutex mutex_;
  QMap<QString, Fault> faults_;
};

}  // namespace emulator
