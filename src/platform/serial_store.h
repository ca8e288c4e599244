// The desktop's secret store for the one serial the owner chose to remember on this computer,
// through QtKeychain (Secret Service on GNOME and others, KWallet on KDE). The serial never goes to
// a file of ours: with no store reachable nothing is remembered. Each call is one asynchronous job
// answered on the calling thread, which must run an event loop; the answer is dropped when
// `context` is gone first.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quillet {

class SerialStore {
 public:
  enum class Result {
    kDone,         // stored, read or removed
    kNotFound,     // the store answered; no serial is remembered
    kUnavailable,  // no secret store could be reached, or it refused (see `error`)
  };
  struct Answer {
    Result result = Result::kUnavailable;
    QString serial;  // what Recall read
    QString error;   // why the store could not be used (never holds the serial)
    // The store answered, whether or not a serial was remembered.
    bool store_available() const { return result != Result::kUnavailable; }
  };
  using Callback = std::function<void(const Answer& answer)>;

  static void Remember(const QString& serial, QObject* context, Callback done);
  static void Recall(QObject* context, Callback done);
  static void Forget(QObject* context, Callback done);
  // Asks the store whether it can be used (by reading the remembered serial, which is not
  // handed out).
  static void IsAvailable(QObject* context, std::function<void(bool available, QString why)> done);
};

}  // namespace quillet
