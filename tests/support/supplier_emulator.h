// Test fixture for the local supplier emulator (tools/supplier-emulator): starts the real
// emulator process on 127.0.0.1, port 0, over HTTP or HTTPS; lets a test set the supplier's
// state and inject faults through the emulator's control API; and reads back the journal of
// every request the emulator received, exactly as it arrived on the wire.
//
// Use one object per test, from the test's own thread (no Qt event loop is needed). The object
// owns the process: the destructor stops it. A typical test:
//
//   quillet::test::SupplierEmulator emulator;            // HTTP, serial kSerial
//   ASSERT_TRUE(emulator.started()) << emulator.error();
//   emulator.SetFault("ServerMemory", quillet::test::Fault::ErrorCommon(500, "Busy"));
//   ... point the client at emulator.base_url() (ends with "/"), send with emulator.serial() ...
//   auto journal = emulator.Journal();
//   ASSERT_EQ(journal.size(), 1);
//   EXPECT_EQ(journal[0].target, "/api/pw_supplier/v1/server/memory");
//   EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join("\n");
//
// What the emulator checks and answers (see tools/supplier-emulator/README.md):
//  - endpoint names are the client's ServiceEndpoint names: "TokenVerify", "ServerMemory",
//    "ServerReboot", "ConfigUpdate", "SavedGameList", "SavedGameRollback", "DeleteOnFile",
//    "SavedGameCover"; "*" in SetFault means every endpoint without its own fault;
//  - request-layer calls must carry "Client-Language:en", "Product-Line:VD", "Token:<serial>"
//    in that order with no space after the colon; the upload "Token: <serial>",
//    "Client-Language: en", "Product-Line: VD" in that order; every call a User-Agent
//    "PC/Windows/<os>/10/Kestrun-PC/2.13.0/<12 letters or digits>/<language>";
//  - the upload is multipart/form-data with exactly one part, the file in the form field
//    kUploadField, and the file must be a ZIP archive;
//  - a protocol break is answered 400 (404 unknown target, 405 wrong method) with an ErrorCommon
//    body, a wrong or missing Token 401 with an ErrorCommon body; the journal entry says why.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;
class QTemporaryDir;

namespace quillet::test {

// The form field that carries the upload archive.
inline constexpr const char* kUploadField = "file";

// One header line as received: `raw` is the whole line, `value` has its surrounding spaces
// removed.
struct JournalHeader {
  QString raw;
  QString name;
  QString value;
};

// One part of a multipart upload; uploaded files are kept in the emulator's state folder.
struct JournalPart {
  QString name;
  QString filename;
  QString content_type;
  qint64 size = 0;
  QString sha256;    // lower-case hexadecimal
  QString saved_as;  // path of the kept file (file parts only)
};

// One request as the emulator received it.
struct JournalEntry {
  qint64 seq = 0;
  bool tls = false;
  QString request_line;  // e.g. "DELETE //api/pw_supplier/v1/server/delete/onfile HTTP/1.1"
  QString method;
  QString target;                // exactly as sent: "//" and "?" included
  QList<JournalHeader> headers;  // in the order received
  QByteArray head;  // the request head's bytes (request line, header lines, empty line)
  qint64 body_size = 0;
  QString body_sha256;  // of a body that is not multipart
  QByteArray body;      // a non-multipart body up to 1 MiB, byte for byte
  QList<JournalPart> parts;
  QString endpoint;  // ServiceEndpoint name, empty for an unknown target
  int status = 0;    // status answered; 0 when the connection was dropped
  bool dropped = false;
  QString verdict;         // "ok", "refused", "unauthorized", "protocol_error" or "fault"
  QStringList violations;  // protocol breaks found, even when a fault decided the answer
  QJsonObject json;        // the whole entry

  // Lines named exactly `name` (case included).
  QList<JournalHeader> HeadersNamed(const QString& name) const;
  // The value of the first line named exactly `name`, or an empty optional.
  std::optional<QString> Header(const QString& name) const;
  // The raw header lines, in order.
  QStringList RawHeaderLines() const;
};

// What the emulator should answer instead of (or in addition to) the endpoint's own answer.
struct Fault {
  std::optional<int> status;  // set: this status and `body` replace the endpoint's answer
  QByteArray body;
  QString content_type;  // empty: chosen from the body (JSON, HTML or plain text)
  int body_repeat = 1;   // `body` sent this many times (huge replies)
  int delay_ms = 0;      // wait before answering (at most 60000)
  bool drop = false;     // close the connection without any answer
  bool acted = false;  // with `status`: the endpoint acts first, then this answer replaces its own
  bool drop_unread = false;  // close once the request's head is read: no body read, nothing done
  qint64 truncate_at = -1;   // send only this many body bytes of the declared length, then close
  int stall_body_ms = 0;     // send the headers and half the body, wait, then the rest
  qint64 read_bytes_per_sec = 0;  // read the request body no faster than this (0: no limit)
  int count = -1;                 // how many requests it applies to; -1 until cleared

  // An ErrorCommon body {"error_code": "<code>", "error_msg": "<message>"} with `status`.
  static Fault ErrorCommon(int status, const QString& message, const QString& code = "E1001");
  static Fault Html(int status);  // a small HTML error page
  static Fault Empty(int status);
  static Fault Body(int status, const QByteArray& body);
  static Fault Drop();
  // A small HTML page with status 200 after the supplier carried the action out.
  static Fault HtmlAfterActing();
  static Fault DropUnread();
  static Fault Delay(int ms);  // the normal answer, late
};

// The fault as the emulators' control API takes it (the game API emulator reads the same form).
QJsonObject FaultJson(const Fault& fault);

struct SavedGame {
  QString name;
  QString pwd;
};

class SupplierEmulator {
 public:
  struct Options {
    bool tls = false;
    // Which certificate an HTTPS emulator presents: "server" (trusted through CaFile()),
    // "untrusted-server" (signed by a CA no client trusts) or "wrong-host" (trusted CA, other
    // host name).
    QString certificate = QStringLiteral("server");
    QString serial = QString::fromLatin1("EMU-SERIAL-7f3a9c");
    QString base_path = QStringLiteral("/");  // must start and end with "/"
  };

  SupplierEmulator();
  explicit SupplierEmulator(const Options& options);
  ~SupplierEmulator();
  SupplierEmulator(const SupplierEmulator&) = delete;
  SupplierEmulator& operator=(const SupplierEmulator&) = delete;

  bool started() const { return port_ > 0; }
  QString error() const { return error_; }

  // "http://127.0.0.1:PORT/" (or https), followed by the base path without its leading "/".
  QString base_url() const;
  int port() const { return port_; }
  QString serial() const { return options_.serial; }
  QString state_dir() const;

  // A User-Agent of the form the emulator accepts, for tests that send requests by hand.
  static QString ValidUserAgent();
  // The test CA that signed the "server" and "wrong-host" certificates, and the other one.
  static QString CaFile();
  static QString UntrustedCaFile();
  static QString EmulatorPath();

  // Control API. Each returns false (and adds a test failure) when the emulator refused.
  bool SetFault(const QString& endpoint, const Fault& fault);
  bool ClearFaults();
  bool SetMemoryPercent(int percent);
  bool SetSaves(const QList<SavedGame>& saves);
  bool SetSerial(const QString& serial);
  bool Reset();  // state back to its start values, faults cleared, journal emptied

  // Every journaled request (control requests are not journaled), oldest first.
  QList<JournalEntry> Journal() const;
  // The supplier's state: "memory_percent", "saves", "last_config" (text or null),
  // "last_config_base64", "config_updates", "reboots", "token_verifies", "rollbacks",
  // "last_rollback_pwd", "deletes", "uploads" [{field, filename, size, sha256, path}],
  // "tls_handshake_failures".
  QJsonObject State() const;

 private:
  bool Start();
  bool Control(const char* method, const QString& path, const QJsonObject& body,
               QJsonObject* reply) const;

  Options options_;
  std::unique_ptr<QTemporaryDir> state_dir_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString error_;
};

}  // namespace quillet::test
