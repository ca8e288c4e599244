// The emulated supplier service; see supplier_api.h.
#include "supplier_api.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <vector>

#include "control_api.h"
#include "raw_head.h"
#include "sha256.h"
#include "supplier_protocol.h"

namespace emulator {
namespace {

// Bodies up to this size are kept in the journal byte for byte.
constexpr size_t kMaxJournaledBody = 1024 * 1024;
// Non-file bodies beyond this size are only counted and hashed.
constexpr size_t kMaxKeptBody = 64 * 1024 * 1024;
// Caps the bytes written in one call of a content provider in Send.
constexpr size_t kMaxSendPiece = 64 * 1024;

// One part of a multipart body, filled while it streams in. Its digest is updated piece by piece.
// The bytes go to a file when one is open, and otherwise up to kMaxKeptBody of them are kept in
// content.
struct Part {
  std::string name;
  std::string filename;
  std::string content_type;
  qint64 size = 0;
  // Sha256 cannot be copied, and holding it by pointer keeps Part movable into the parts vector.
  std::unique_ptr<Sha256> sha = std::make_unique<Sha256>();
  std::string sha256;
  std::string leading;  // the first bytes, enough to recognise a ZIP archive
  std::string content;  // kept for parts without a file name
  std::unique_ptr<QFile> file;
  QString saved_as;
};

std::string Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QString Str(const std::string& text) { return QString::fromStdString(text); }

// Decoding replaces invalid sequences, so re-encoding only gives back the same bytes when they
// were valid UTF-8.
bool IsUtf8(const std::string& bytes) {
  QByteArray data = QByteArray::fromStdString(bytes);
  return QString::fromUtf8(data).toUtf8() == data;
}

// Guesses from the first non-blank character. "  {..." or "[" gives JSON, "<" gives HTML, and
// anything else, an empty body included, gives plain text.
std::string ContentTypeFor(const std::string& body) {
  size_t first = body.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && (body[first] == '{' || body[first] == '[')) {
    return "application/json";
  }
  if (first != std::string::npos && body[first] == '<') return "text/html; charset=utf-8";
  return "text/plain; charset=utf-8";
}

// Checks for a ZIP local file header, or an end-of-central-directory record, which is how an empty
// archive starts.
bool IsZip(const std::string& leading) {
  return leading.rfind(std::string("PK\x03\x04", 4), 0) == 0 ||
         leading.rfind(std::string("PK\x05\x06", 4), 0) == 0;
}

// Collapses every run of slashes to one: "/v1//x///y" becomes "/v1/x/y".
std::string FoldSlashes(std::string text) {
  for (size_t at = text.find("//"); at != std::string::npos; at = text.find("//"))
    text.erase(at, 1);
  return text;
}

// If the target equals an endpoint's full path once slashes are folded, the reason names that
// endpoint and its exact path. For example, "//v1/x" against an expected "/v1/x" is one such near
// miss. Otherwise the reason is generic.
std::string UnknownTargetReason(const std::string& path, const std::string& base_path) {
  for (const auto& endpoint : Endpoints()) {
    const std::string expected = base_path + endpoint.path;
    if (FoldSlashes(path) == FoldSlashes(expected)) {
      return "no endpoint at target \"" + path + "\"; " + endpoint.name + " is at \"" + expected +
             "\" (slashes between the base URL and the path are kept as they are)";
    }
  }
  return "no endpoint of the supplier API at target \"" + path + "\"";
}

QJsonArray DescribeHeaders(const RawHead& head) {
  QJsonArray headers;
  for (const auto& line : head.headers) {
    headers.append(
        QJsonObject{{"raw", Str(line.raw)}, {"name", Str(line.name)}, {"value", Str(line.value)}});
  }
  return headers;
}

// The fields shared by every journal entry. head_base64 keeps the exact head bytes next to the
// parsed fields.
QJsonObject DescribeRequest(const RawHead& head, const RawExchange& exchange) {
  return QJsonObject{
      {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
      {"tls", exchange.tls},
      {"request_line", Str(head.request_line)},
      {"method", Str(head.method)},
      {"target", Str(head.target)},
      {"version", Str(head.version)},
      {"headers", DescribeHeaders(head)},
      {"head_base64", QString::fromLatin1(QByteArray::fromStdString(exchange.head).toBase64())},
      {"raw_body_bytes", static_cast<qint64>(exchange.body_bytes)}};
}

// error_code carries the status as a string: 404 becomes "404".
std::string ErrorCommonBody(int status, const std::string& message) {
  return Compact(QJsonObject{{"error_code", QString::number(status)}, {"error_msg", Str(message)}});
}

std::string SuccessBody() {
  return Compact(QJsonObject{{"error_code", "0"}, {"error_msg", "success"}});
}

std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : "; ") + part;
  return joined;
}

}  // namespace

// What ReadBody gathered. size counts every body byte; for multipart it is the sum of the parts'
// sizes. read_ok is false when the reader stopped early.
struct SupplierApi::ReceivedBody {
  bool multipart = false;
  std::string bytes;  // a body that is not multipart (the first kMaxKeptBody bytes)
  qint64 size = 0;
  std::string sha256;
  std::vector<Part> parts;
  bool read_ok = true;
  std::string form_value;  // decoded value of the endpoint's form parameter
};

// repeat sends the body that many times in a row. truncate_at of -1 means no cut. stall_body_ms is
// a pause taken halfway through the body.
struct SupplierApi::Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  int repeat = 1;
  qint64 truncate_at = -1;
  int stall_body_ms = 0;
};

SupplierApi::SupplierApi(SupplierApiConfig config, SupplierState& state, FaultTable& faults,
                         Journal& journal, StopSignal& stop)
    : config_(std::move(config)), state_(state), faults_(faults), journal_(journal), stop_(stop) {
  if (!config_.upload_dir.isEmpty()) QDir().mkpath(config_.upload_dir);
}

void SupplierApi::Install(httplib::Server& server) {
  // GET, DELETE and OPTIONS arrive with their body already in request.body. The body-carrying
  // methods get a ContentReader, so the body can be paced and multipart files streamed to disk.
  auto regular = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response, nullptr);
  };
  auto streamed = [this](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) {
    Handle(request, response, &reader);
  };
  // Everything outside the control prefix.
  const std::string pattern = "(?!/__control/).*";
  server.Get(pattern, regular);
  server.Delete(pattern, regular);
  server.Options(pattern, regular);
  server.Post(pattern, streamed);
  server.Put(pattern, streamed);
  server.Patch(pattern, streamed);
}

// Strips any query and needs an exact match with base_path plus the endpoint's path. An empty
// result means no endpoint.
QString SupplierApi::EndpointNameOf(const std::string& target) const {
  const std::string path = target.substr(0, target.find('?'));
  for (const auto& candidate : Endpoints())
    if (path == config_.base_path + candidate.path) return QString::fromLatin1(candidate.name);
  return {};
}

// Peeks rather than takes, so the same fault is still there when Handle takes it after the body is
// read.
qint64 SupplierApi::BodyReadRate(const std::string& target) const {
  const QString endpoint = EndpointNameOf(target);
  if (endpoint.isEmpty()) return 0;
  const auto fault = faults_.Peek(endpoint);
  return fault ? fault->read_bytes_per_sec : 0;
}

SupplierApi::ReceivedBody SupplierApi::ReadBody(const httplib::Request& request,
                                                const httplib::ContentReader* reader,
                                                qint64 bytes_per_sec) {
  ReceivedBody body;
  Sha256 sha;
  QElapsedTimer clock;
  clock.start();
  // Holds the reading back until the bytes received so far are due at the limited rate.
  auto pace = [&] {
    if (bytes_per_sec <= 0) return true;
    const qint64 wait_ms = body.size * 1000 / bytes_per_sec - clock.elapsed();
    return wait_ms <= 0 || stop_.SleepFor(static_cast<int>(wait_ms));
  };
  // Hashes and counts every byte but keeps only the first kMaxKeptBody of them.
  auto take = [&](const char* data, size_t size) {
    sha.Update(data, size);
    body.size += static_cast<qint64>(size);
    if (body.bytes.size() < kMaxKeptBody) {
      body.bytes.append(data, std::min(size, kMaxKeptBody - body.bytes.size()));
    }
    return pace();
  };
  // The return value is ignored here: the body is already in memory, and only the pacing delay
  // applies.
  if (reader == nullptr) {
    take(request.body.data(), request.body.size());
  } else if (request.is_multipart_form_data()) {
    body.multipart = true;
    body.read_ok = (*reader)(
        [&](const httplib::MultipartFormData& header) {
          Part part;
          part.name = header.name;
          part.filename = header.filename;
          part.content_type = header.content_type;
          // Only named files are written, and only when an upload folder is set. upload_counter_
          // numbers them across requests, zero-padded to four digits, e.g. "upload-0007.part".
          if (!header.filename.empty() && !config_.upload_dir.isEmpty()) {
            part.saved_as = QDir(config_.upload_dir)
                                .filePath(QStringLiteral("upload-%1.part")
                                              .arg(++upload_counter_, 4, 10, QLatin1Char('0')));
            part.file = std::make_unique<QFile>(part.saved_as);
            // If the file cannot be opened, the part falls back to keeping its content in memory.
            if (!part.file->open(QIODevice::WriteOnly | QIODevice::Truncate)) part.file.reset();
          }
          body.parts.push_back(std::move(part));
          return true;
        },
        [&](const char* data, size_t size) {
          // Content before any part header makes the reader stop, and read_ok becomes false.
          if (body.parts.empty()) return false;
          Part& part = body.parts.back();
          part.sha->Update(data, size);
          part.size += static_cast<qint64>(size);
          body.size += static_cast<qint64>(size);
          // Gathers leading bytes until there are at least four, enough for IsZip.
          if (part.leading.size() < 4) part.leading.append(data, std::min<size_t>(size, 4));
          if (part.file) {
            part.file->write(data, static_cast<qint64>(size));
          } else if (part.content.size() < kMaxKeptBody) {
            part.content.append(data, std::min(size, kMaxKeptBody - part.content.size()));
          }
          return pace();
        });
    // Digests are finished only after reading ends. Saved ZIP files then trade ".part"
    // (chopped(5)) for ".zip", and an old file of that name is removed first because QFile::rename
    // does not overwrite. If the rename fails, saved_as keeps the ".part" name.
    for (auto& part : body.parts) {
      part.sha256 = part.sha->FinalHex();
      if (part.file) {
        part.file->close();
        if (IsZip(part.leading)) {
          QString zip_path = part.saved_as.chopped(5) + QStringLiteral(".zip");
          QFile::remove(zip_path);
          if (QFile::rename(part.saved_as, zip_path)) part.saved_as = zip_path;
        }
      }
    }
  } else {
    body.read_ok = (*reader)(take);
  }
  body.sha256 = sha.FinalHex();
  return body;
}

void SupplierApi::Handle(const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader* reader) {
  // When no raw exchange is current, writes to handled and drop go to this local object.
  RawExchange fallback;
  RawExchange* exchange = CurrentExchange() != nullptr ? CurrentExchange() : &fallback;
  exchange->handled = true;
  const RawHead head = ParseHead(exchange->head);
  // A drop_unread fault acts before the body is read. It is taken, journaled with status 0, and
  // the exchange is marked to be dropped with no response set.
  if (const QString endpoint = EndpointNameOf(head.target); !endpoint.isEmpty()) {
    const std::optional<Fault> early = faults_.Peek(endpoint);
    if (early && early->drop_unread) {
      faults_.Take(endpoint);
      QJsonObject entry = DescribeRequest(head, *exchange);
      entry.insert("endpoint", endpoint);
      entry.insert("fault", early->ToJson());
      entry.insert("verdict", QStringLiteral("fault"));
      entry.insert("status", 0);
      entry.insert("dropped", true);
      journal_.Append(entry);
      exchange->drop = true;
      return;
    }
  }
  ReceivedBody body = ReadBody(request, reader, BodyReadRate(head.target));

  QJsonObject entry = DescribeRequest(head, *exchange);
  entry.insert("body_size", body.size);
  // A non-multipart body is journaled verbatim only when all of it was kept and it is at most 1
  // MiB; a 2 MiB body gets only its size and digest. The text form is added only for valid UTF-8.
  if (!body.multipart) {
    entry.insert("body_sha256", Str(body.sha256));
    if (body.bytes.size() <= kMaxJournaledBody &&
        body.size == static_cast<qint64>(body.bytes.size())) {
      entry.insert("body_base64",
                   QString::fromLatin1(QByteArray::fromStdString(body.bytes).toBase64()));
      if (IsUtf8(body.bytes)) entry.insert("body", Str(body.bytes));
    }
  } else {
    QJsonArray parts;
    for (const auto& part : body.parts) {
      QJsonObject described{{"name", Str(part.name)},
                            {"filename", Str(part.filename)},
                            {"content_type", Str(part.content_type)},
                            {"size", part.size},
                            {"sha256", Str(part.sha256)}};
      if (!part.saved_as.isEmpty()) described.insert("saved_as", part.saved_as);
      parts.append(described);
    }
    entry.insert("parts", parts);
  }

  // The same match as EndpointNameOf, repeated to get the spec itself. If several endpoints
  // matched, the last one would win.
  const std::string& target = head.target;
  const std::string path = target.substr(0, target.find('?'));
  const EndpointSpec* endpoint = nullptr;
  for (const auto& candidate : Endpoints()) {
    if (path == config_.base_path + candidate.path) endpoint = &candidate;
  }

  // Violations pile up so the reply names all of them. The status starts at 400, becomes 404 for
  // an unknown target and 405 for a wrong method.
  std::vector<std::string> violations;
  int protocol_status = 400;
  HeaderCheck headers;
  if (!body.read_ok) violations.push_back("the request body could not be read completely");
  if (endpoint == nullptr) {
    violations.push_back(UnknownTargetReason(path, config_.base_path));
    protocol_status = 404;
  } else {
    const std::string name = endpoint->name;
    if (head.method != endpoint->method) {
      violations.push_back("method " + head.method + " used; " + name + " takes " +
                           endpoint->method);
      protocol_status = 405;
    }
    if (target.find('?') != std::string::npos) {
      violations.push_back("the target carries a query (\"?\") but " + name +
                           " takes no query parameters");
    }
    // A missing or wrong token is reported in its own flags, not as a violation, so it can produce
    // a 401 further down.
    headers = CheckHeaders(head, *endpoint, state_.serial().toStdString());
    violations.insert(violations.end(), headers.violations.begin(), headers.violations.end());

    // An upload must be multipart with exactly one part, in the configured field, with a file name
    // and ZIP content.
    if (endpoint->upload) {
      if (!body.multipart) {
        violations.push_back("the upload must be a multipart/form-data body");
      } else if (body.parts.size() != 1) {
        violations.push_back("the upload must carry exactly one part, it carries " +
                             std::to_string(body.parts.size()));
      } else {
        const Part& part = body.parts.front();
        if (part.name != config_.upload_field) {
          violations.push_back("the upload's form field is \"" + part.name + "\", expected \"" +
                               config_.upload_field + "\"");
        }
        if (part.filename.empty()) violations.push_back("the upload part carries no file name");
        if (!IsZip(part.leading)) violations.push_back("the uploaded file is not a ZIP archive");
      }
    } else if (body.multipart) {
      violations.push_back(name + " takes no multipart body");
    } else if (std::string(endpoint->method) == "GET" || name == "ServerReboot" ||
               name == "DeleteOnFile") {
      if (body.size != 0) violations.push_back(name + " takes an empty body");
    } else if (name == "ConfigUpdate") {
      static const std::string kPrefix = "config=";
      if (body.size != 0 && body.bytes.rfind(kPrefix, 0) != 0) {
        violations.push_back("the ConfigUpdate body must be \"config=\" followed by the text");
      } else if (body.size != 0) {
        body.form_value = body.bytes.substr(kPrefix.size());
      }
      // The service would replace the server's settings with nothing.
      if (body.form_value.empty()) violations.push_back("the ConfigUpdate config text is empty");
    } else if (name == "SavedGameRollback") {
      // Unlike ConfigUpdate, the prefix is required even when the body is empty, and the value
      // must percent-decode.
      static const std::string kPrefix = "saved_game_pwd=";
      if (body.bytes.rfind(kPrefix, 0) != 0) {
        violations.push_back(
            "the SavedGameRollback body must be \"saved_game_pwd=\" followed by "
            "the encoded pwd");
      } else {
        std::string why;
        auto decoded = DecodeUrlEncoded(body.bytes.substr(kPrefix.size()), &why);
        if (!decoded) {
          violations.push_back("saved_game_pwd is not percent-encoded as expected: " + why);
        } else {
          body.form_value = *decoded;
        }
      }
    }
  }
  entry.insert("endpoint", endpoint != nullptr ? QString::fromLatin1(endpoint->name) : QString());

  std::optional<Fault> fault;
  // A fault is only looked up, and taken, for a request that reached a known endpoint.
  if (endpoint != nullptr) fault = faults_.Take(QString::fromLatin1(endpoint->name));

  Answer answer;
  QString verdict;
  if (fault && fault->status && fault->acted && violations.empty() && !headers.token_missing &&
      !headers.token_wrong) {
    // The supplier carries the action out; a page in front of it answers instead.
    Serve(endpoint->name, body, entry);
  }
  // The order of precedence is: a fault's status, then protocol violations, then token errors,
  // then the real service. For example, a wrong method plus a missing token gives 405
  // protocol_error, not 401.
  if (fault && fault->status) {
    answer.status = *fault->status;
    answer.body = fault->body.toStdString();
    answer.content_type = fault->content_type.isEmpty() ? ContentTypeFor(answer.body)
                                                        : fault->content_type.toStdString();
    answer.repeat = fault->body_repeat;
    verdict = QStringLiteral("fault");
  } else if (!violations.empty()) {
    answer.status = protocol_status;
    answer.body = ErrorCommonBody(protocol_status, "Bad request: " + Join(violations));
    verdict = QStringLiteral("protocol_error");
  } else if (headers.token_missing || headers.token_wrong) {
    answer.status = 401;
    answer.body = ErrorCommonBody(401, headers.token_missing ? "Missing authorization serial"
                                                             : "Invalid authorization serial");
    verdict = QStringLiteral("unauthorized");
  } else {
    answer = Serve(endpoint->name, body, entry);
    // Serve answers 404 for an unknown save, and that counts as "refused".
    verdict = answer.status == 200 ? QStringLiteral("ok") : QStringLiteral("refused");
  }
  // Truncation and stalling apply even when the fault sets no status, so a correct answer can
  // still be cut or delayed.
  if (fault) {
    answer.truncate_at = fault->truncate_at;
    answer.stall_body_ms = fault->stall_body_ms;
    entry.insert("fault", fault->ToJson());
  }

  QJsonArray violation_list;
  for (const auto& violation : violations) violation_list.append(Str(violation));
  entry.insert("violations", violation_list);
  entry.insert("verdict", verdict);
  entry.insert("status", fault && fault->drop ? 0 : answer.status);
  entry.insert("dropped", fault && fault->drop);
  // The answer is journaled only when it is at most 1 MiB and sent once.
  if (answer.body.size() <= kMaxJournaledBody && answer.repeat == 1) {
    entry.insert("answer", Str(answer.body));
  }
  // The entry is written before any delay or sending, so the journal can show a request whose
  // reply has not yet gone out.
  journal_.Append(entry);

  if (fault && fault->delay_ms > 0) stop_.SleepFor(fault->delay_ms);
  if (fault && fault->drop) {
    exchange->drop = true;
    return;
  }
  Send(response, answer);
}

SupplierApi::Answer SupplierApi::Serve(const std::string& endpoint_name, const ReceivedBody& body,
                                       QJsonObject& entry) {
  Answer answer;
  answer.body = SuccessBody();
  auto saves_body = [this] {
    QJsonArray list;
    for (const auto& save : state_.saves()) {
      list.append(QJsonObject{{"saved_game_name", save.name}, {"saved_game_pwd", save.pwd}});
    }
    return Compact(QJsonObject{{"saved_game_list", list}});
  };
  if (endpoint_name == "TokenVerify") {
    state_.RecordTokenVerify();
  } else if (endpoint_name == "ServerMemory") {
    answer.body = Compact(QJsonObject{{"memory_percent", state_.memory_percent()}});
  } else if (endpoint_name == "ServerReboot") {
    state_.RecordReboot();
  } else if (endpoint_name == "ConfigUpdate") {
    state_.RecordConfig(QByteArray::fromStdString(body.form_value));
  } else if (endpoint_name == "SavedGameList") {
    answer.body = saves_body();
  } else if (endpoint_name == "SavedGameRollback") {
    entry.insert("saved_game_pwd", Str(body.form_value));
    if (state_.Rollback(Str(body.form_value))) {
      answer.body = saves_body();
    } else {
      answer.status = 404;
      answer.body = ErrorCommonBody(404, "The selected save does not exist");
    }
  } else if (endpoint_name == "DeleteOnFile") {
    state_.RecordDelete();
  } else if (endpoint_name == "SavedGameCover") {
    // The upload checks in Handle ensured exactly one part before Serve runs, so front() exists.
    const Part& part = body.parts.front();
    state_.RecordUpload(
        {Str(part.name), Str(part.filename), part.size, Str(part.sha256), part.saved_as});
    answer.body = Compact(QJsonObject{{"success", 1}});
  }
  return answer;
}

void SupplierApi::Send(httplib::Response& response, const Answer& answer) {
  response.status = answer.status;
  // Without repetition, truncation or stall, the body is sent whole with a normal length.
  if (answer.repeat == 1 && answer.truncate_at < 0 && answer.stall_body_ms == 0) {
    response.set_content(answer.body, answer.content_type.c_str());
    return;
  }
  // A 10-byte body repeated 3 times declares 30 bytes.
  const qint64 total = static_cast<qint64>(answer.body.size()) * answer.repeat;
  // An empty total is sent directly. That also keeps the provider's modulo off a zero-sized body.
  if (total == 0) {
    response.set_content(std::string(), answer.content_type.c_str());
    return;
  }
  // The declared length stays total even when the cut is earlier. With total 30 and truncate_at
  // 12, limit is 12 and half is 6, so the client sees 12 of 30 promised bytes.
  const qint64 limit = answer.truncate_at >= 0 ? std::min(answer.truncate_at, total) : total;
  const qint64 half = limit / 2;
  // The provider can run after Send returns, so it owns a shared copy of the body and the stall
  // flag.
  auto body = std::make_shared<std::string>(answer.body);
  // Starts as already stalled when no stall is wanted, so the cap at half never applies.
  auto stalled = std::make_shared<bool>(answer.stall_body_ms == 0);
  const int stall_ms = answer.stall_body_ms;
  StopSignal* stop = &stop_;
  response.set_content_provider(
      static_cast<size_t>(total), answer.content_type,
      [body, stalled, stall_ms, stop, limit, half](size_t offset, size_t length,
                                                   httplib::DataSink& sink) {
        qint64 position = static_cast<qint64>(offset);
        // Writes stop at half until a later call reaches that offset. That call sleeps once, then
        // carries on.
        if (!*stalled && position >= half) {
          *stalled = true;
          stop->SleepFor(stall_ms);
        }
        // Returning false ends the response before the declared length.
        if (position >= limit) return false;  // the declared length is never reached
        qint64 end = std::min<qint64>(
            position + static_cast<qint64>(std::min(length, kMaxSendPiece)), limit);
        if (!*stalled) end = std::min(end, half);
        while (position < end) {
          // The modulo replays the body for repeats: with a 10-byte body, position 23 reads from
          // index 3, at most 7 bytes.
          size_t index = static_cast<size_t>(position) % body->size();
          size_t count = std::min(body->size() - index, static_cast<size_t>(end - position));
          if (!sink.write(body->data() + index, count)) return false;
          position += static_cast<qint64>(count);
        }
        return true;
      });
}

// Journals requests that the HTTP server turned away before any route ran. Status -1 tells these
// apart from dropped requests, which show 0.
void SupplierApi::JournalUnhandled(const RawExchange& exchange) {
  const RawHead head = ParseHead(exchange.head);
  // Control requests are answered by their own routes and never journaled.
  if (head.target.rfind(kControlPrefix, 0) == 0) return;
  QJsonObject entry = DescribeRequest(head, exchange);
  entry.insert("endpoint", QString());
  entry.insert("verdict", "protocol_error");
  entry.insert("violations",
               QJsonArray{"the HTTP server refused the request before routing it (malformed "
                          "request line, headers or method)"});
  entry.insert("status", -1);
  entry.insert("dropped", false);
  journal_.Append(entry);
}

}  // namespace emulator
