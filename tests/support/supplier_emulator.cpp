// Test fixture for the local supplier emulator; see supplier_emulator.h. Test thread only. How the
// emulator is reached (a child process, or one started outside Wine) is in the _posix and _windows
// files.
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace quillet::test {
namespace {

// The certificate folder comes from a build-time macro, so CaFile and UntrustedCaFile resolve
// against a fixed path.
QString CertDir() { return QString::fromUtf8(QUILLET_TEST_CERT_DIR); }

}  // namespace

// Every numeric and flag field is always sent, even at its default, while status and content_type
// appear only when set; the body goes as base64 so any bytes survive the JSON.
QJsonObject FaultJson(const Fault& fault) {
  QJsonObject json{{"body_base64", QString::fromLatin1(fault.body.toBase64())},
                   {"body_repeat", fault.body_repeat},
                   {"delay_ms", fault.delay_ms},
                   {"drop", fault.drop},
                   {"acted", fault.acted},
                   {"drop_unread", fault.drop_unread},
                   {"truncate_at", fault.truncate_at},
                   {"stall_body_ms", fault.stall_body_ms},
                   {"read_bytes_per_sec", fault.read_bytes_per_sec},
                   {"count", fault.count}};
  // An unset status leaves the key out entirely; Drop(), for example, sends no status.
  if (fault.status) json.insert("status", *fault.status);
  if (!fault.content_type.isEmpty()) json.insert("content_type", fault.content_type);
  return json;
}

namespace {

// Missing keys give defaults rather than failing: toInteger and toInt give 0, toString an empty
// string, toBool false, and an absent array adds nothing.
JournalEntry ParseEntry(const QJsonObject& json) {
  JournalEntry entry;
  entry.json = json;
  entry.seq = json.value("seq").toInteger();
  entry.tls = json.value("tls").toBool();
  entry.request_line = json.value("request_line").toString();
  entry.method = json.value("method").toString();
  entry.target = json.value("target").toString();
  for (const auto& value : json.value("headers").toArray()) {
    QJsonObject header = value.toObject();
    entry.headers.append({header.value("raw").toString(), header.value("name").toString(),
                          header.value("value").toString()});
  }
  // head and body arrive base64-encoded and are decoded to raw bytes here; body_size and
  // body_sha256 are kept as sent, not recomputed from body.
  entry.head = QByteArray::fromBase64(json.value("head_base64").toString().toLatin1());
  entry.body_size = json.value("body_size").toInteger();
  entry.body_sha256 = json.value("body_sha256").toString();
  entry.body = QByteArray::fromBase64(json.value("body_base64").toString().toLatin1());
  for (const auto& value : json.value("parts").toArray()) {
    QJsonObject part = value.toObject();
    entry.parts.append({part.value("name").toString(), part.value("filename").toString(),
                        part.value("content_type").toString(), part.value("size").toInteger(),
                        part.value("sha256").toString(), part.value("saved_as").toString()});
  }
  entry.endpoint = json.value("endpoint").toString();
  entry.status = json.value("status").toInt();
  entry.dropped = json.value("dropped").toBool();
  entry.verdict = json.value("verdict").toString();
  for (const auto& value : json.value("violations").toArray()) {
    entry.violations.append(value.toString());
  }
  return entry;
}

}  // namespace

// Names compare exactly, case included, and every match is kept in journal order; Header below
// returns only the first match.
QList<JournalHeader> JournalEntry::HeadersNamed(const QString& name) const {
  QList<JournalHeader> found;
  for (const auto& header : headers) {
    if (header.name == name) found.append(header);
  }
  return found;
}

std::optional<QString> JournalEntry::Header(const QString& name) const {
  for (const auto& header : headers) {
    if (header.name == name) return header.value;
  }
  return std::nullopt;
}

// One raw line per header, in the same order as headers.
QStringList JournalEntry::RawHeaderLines() const {
  QStringList lines;
  for (const auto& header : headers) lines.append(header.raw);
  return lines;
}

// The body is compact JSON with keys in sorted order; ErrorCommon(400, "bad", "E1") gives
// {"error_code":"E1","error_msg":"bad"} with status 400.
Fault Fault::ErrorCommon(int status, const QString& message, const QString& code) {
  Fault fault;
  fault.status = status;
  fault.body = QJsonDocument(QJsonObject{{"error_code", code}, {"error_msg", message}})
                   .toJson(QJsonDocument::Compact);
  return fault;
}

// The page text stays the same whatever `status` is; HtmlAfterActing reuses it with status 200 and
// acted set.
Fault Fault::Html(int status) {
  Fault fault;
  fault.status = status;
  fault.body = QByteArrayLiteral(
      "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
      "<body><h1>Bad Gateway</h1><p>The upstream server is unavailable.</p></body></html>");
  return fault;
}

Fault Fault::Empty(int status) {
  Fault fault;
  fault.status = status;
  return fault;
}

Fault Fault::Body(int status, const QByteArray& body) {
  Fault fault;
  fault.status = status;
  fault.body = body;
  return fault;
}

// Each factory starts from a default Fault and sets only its own fields, so FaultJson sends the
// defaults for the rest.
Fault Fault::Drop() {
  Fault fault;
  fault.drop = true;
  return fault;
}

Fault Fault::HtmlAfterActing() {
  Fault fault = Html(200);
  fault.acted = true;
  return fault;
}

Fault Fault::DropUnread() {
  Fault fault;
  fault.drop_unread = true;
  return fault;
}

Fault Fault::Delay(int ms) {
  Fault fault;
  fault.delay_ms = ms;
  return fault;
}

SupplierEmulator::SupplierEmulator() : SupplierEmulator(Options()) {}

SupplierEmulator::SupplierEmulator(const Options& options) : options_(options) {
  // A failed start records a non-fatal test failure, so the object still exists and the test goes
  // on; error_ says why.
  if (!Start()) ADD_FAILURE() << "supplier emulator did not start: " << error_.toStdString();
}

QString SupplierEmulator::CaFile() { return QDir(CertDir()).filePath("ca.pem"); }

QString SupplierEmulator::UntrustedCaFile() { return QDir(CertDir()).filePath("untrusted-ca.pem"); }

QString SupplierEmulator::ValidUserAgent() {
  return QStringLiteral("PC/Windows/windows10.0.19045x64/10/Kestrun-PC/2.13.0/0A1B2C3D4E5F/zh_cn");
}

QString SupplierEmulator::state_dir() const { return state_dir_ ? state_dir_->path() : QString(); }

QString SupplierEmulator::base_url() const {
  return QStringLiteral("%1://127.0.0.1:%2/%3")
      .arg(options_.tls ? "https" : "http")
      .arg(port_)
      .arg(options_.base_path.mid(1));
}

// The endpoint travels inside the same JSON object as the fault's fields.
bool SupplierEmulator::SetFault(const QString& endpoint, const Fault& fault) {
  QJsonObject json = FaultJson(fault);
  json.insert("endpoint", endpoint);
  return Control("POST", "fault", json, nullptr);
}

bool SupplierEmulator::ClearFaults() { return Control("DELETE", "fault", {}, nullptr); }

bool SupplierEmulator::SetMemoryPercent(int percent) {
  return Control("POST", "state", QJsonObject{{"memory_percent", percent}}, nullptr);
}

bool SupplierEmulator::SetSaves(const QList<SavedGame>& saves) {
  QJsonArray list;
  for (const auto& save : saves) {
    list.append(QJsonObject{{"saved_game_name", save.name}, {"saved_game_pwd", save.pwd}});
  }
  return Control("POST", "state", QJsonObject{{"saves", list}}, nullptr);
}

// options_.serial changes only after the emulator accepted the new serial, so a failed call leaves
// the stored serial as it was.
bool SupplierEmulator::SetSerial(const QString& serial) {
  if (!Control("POST", "state", QJsonObject{{"serial", serial}}, nullptr)) return false;
  options_.serial = serial;
  return true;
}

bool SupplierEmulator::Reset() { return Control("POST", "reset", {}, nullptr); }

// A failed control request gives an empty list, the same as a journal with no entries.
QList<JournalEntry> SupplierEmulator::Journal() const {
  QJsonObject reply;
  QList<JournalEntry> entries;
  if (!Control("GET", "journal", {}, &reply)) return entries;
  for (const auto& value : reply.value("entries").toArray()) {
    entries.append(ParseEntry(value.toObject()));
  }
  return entries;
}

// Unlike Journal, the reply is returned whether or not Control succeeded, so a failure is not told
// apart here.
QJsonObject SupplierEmulator::State() const {
  QJsonObject reply;
  Control("GET", "state", {}, &reply);
  return reply;
}

}  // namespace quillet::test
