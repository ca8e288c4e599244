#include "net/http_lib.h"

#include "base/app_config.h"

#include <curl/curl.h>

#include <QDebug>
#include <QFile>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace quillet {
namespace {

struct Settings {
  std::mutex lock;
  std::string user_agent;
  std::string proxy;
  // The extra authority file's path and bytes, read once per path.
  std::string extra_ca_path;
  std::string extra_ca_bytes;
};

Settings& GlobalSettings() {
  static Settings* settings = new Settings;  // never destroyed: transfers may outlive main()
  return *settings;
}

void EnsureGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

struct ReplySink {
  std::string* body;
  std::int64_t cap;
  bool over_cap = false;
};

size_t WriteReply(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ReplySink*>(user);
  const size_t bytes = size * count;
  if (static_cast<std::int64_t>(sink->body->size() + bytes) > sink->cap) {
    sink->over_cap = true;
    return 0;  // makes the transfer fail
  }
  sink->body->append(data, bytes);
  return bytes;
}

using Clock = std::chrono::steady_clock;

// Follows a transfer through its phases from libcurl's progress calls, which come at least once a
// second also while nothing moves: connecting (the connect time-out holds), sending the request
// and receiving the answer (the stall limit holds: some byte must move), and between the two the
// wait for the answer (its own limit, with the still-waiting notice on the way).
struct TransferWatch {
  enum class Phase { kConnecting, kSending, kWaiting, kReceiving };

  CURL* curl = nullptr;
  const UploadProgress* progress = nullptr;
  const TransferOptions* options = nullptr;
  Clock::duration stall_limit{};
  Clock::duration answer_limit{};
  Clock::duration notice_after{};

  Phase phase = Phase::kConnecting;
  curl_off_t header_bytes = 0;  // bytes of the answer's head, which the progress counts leave out
  curl_off_t moved = 0;         // bytes sent and received at the last check
  Clock::time_point since = Clock::now();  // start of the phase, or the last byte that moved
  bool noticed = false;
  TransferFailure failure = TransferFailure::kNone;

  Phase PhaseNow(curl_off_t upload_total, curl_off_t upload_now, curl_off_t download_now) const {
    if (header_bytes > 0 || download_now > 0) return Phase::kReceiving;
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer <= 0) return Phase::kConnecting;
    // A request without a body is one small head, out at once when the connection is ready.
    return upload_total > 0 && upload_now < upload_total ? Phase::kSending : Phase::kWaiting;
  }

  // False when the transfer must stop.
  bool Check(curl_off_t upload_total, curl_off_t upload_now, curl_off_t download_now) {
    const Clock::time_point now = Clock::now();
    const Phase current = PhaseNow(upload_total, upload_now, download_now);
    if ((current == Phase::kWaiting || current == Phase::kReceiving) && options->request_out)
      options->request_out->store(true);
    const curl_off_t moved_now = upload_now + download_now + header_bytes;
    if (current != phase || moved_now != moved) since = now;
    phase = current;
    moved = moved_now;
    switch (phase) {
      case Phase::kConnecting:
        return true;
      case Phase::kWaiting:
        if (!noticed && now - since >= notice_after) {
          noticed = true;
          if (options->still_waiting) options->still_waiting();
        }
        if (now - since < answer_limit) return true;
        failure = TransferFailure::kNoAnswerInTime;
        return false;
      case Phase::kSending:
      case Phase::kReceiving:
        if (now - since < stall_limit) return true;
        failure = TransferFailure::kStalled;
        return false;
    }
    return true;
  }
};

int WatchProgress(void* user, curl_off_t, curl_off_t download_now, curl_off_t upload_total,
                  curl_off_t upload_now) {
  auto* watch = static_cast<TransferWatch*>(user);
  if (watch->progress && *watch->progress && !(*watch->progress)(upload_now, upload_total)) {
    watch->failure = TransferFailure::kStopped;
    return 1;  // abort
  }
  const bool go_on = watch->Check(upload_total, upload_now, download_now);
  if (go_on && watch->options->cancel && watch->options->cancel->load()) {
    watch->failure = TransferFailure::kStopped;
    return 1;
  }
  return go_on ? 0 : 1;
}

size_t CountHeader(char*, size_t size, size_t count, void* user) {
  static_cast<TransferWatch*>(user)->header_bytes += static_cast<curl_off_t>(size * count);
  return size * count;
}

// Whether the whole request went out: its head was sent and the body (when it has one) too. Read
// after curl_easy_perform; an answer's first byte also proves it.
bool WholeRequestSent(CURL* curl, const TransferWatch& watch) {
  if (watch.header_bytes > 0) return true;
  long head_bytes = 0;
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &head_bytes);
  if (head_bytes <= 0) return false;
  curl_off_t body_total = -1;
  curl_off_t body_sent = 0;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &body_total);
  curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &body_sent);
  // A small body goes out in one write with the head and is counted in the head's size.
  return body_total <= 0 || body_sent >= body_total ||
         watch.phase == TransferWatch::Phase::kWaiting;
}

const char* FailureText(const TransferWatch& watch) {
  switch (watch.failure) {
    case TransferFailure::kStalled:
      return watch.phase == TransferWatch::Phase::kSending
                 ? "the request stopped moving (stall limit reached while sending)"
                 : "the answer stopped moving (stall limit reached while receiving)";
    case TransferFailure::kNoAnswerInTime:
      return "no answer within the answer wait after the request was sent completely; the "
             "supplier may still have acted on it";
    case TransferFailure::kStopped:
      return "stopped by the caller";
    case TransferFailure::kNone:
    case TransferFailure::kOther:
      break;
  }
  return nullptr;
}

std::chrono::seconds Seconds(int value) { return std::chrono::seconds(value); }

// Splits the block at CR LF; lines holding a lone CR or LF make the block unusable.
bool BuildHeaderList(const std::string& block, std::unique_ptr<curl_slist, SlistDeleter>* list) {
  curl_slist* head = nullptr;
  auto append = [&head](const std::string& line) {
    curl_slist* next = curl_slist_append(head, line.c_str());
    if (!next) return false;
    head = next;
    return true;
  };
  size_t start = 0;
  bool ok = true;
  while (ok && start <= block.size()) {
    size_t end = block.find("\r\n", start);
    if (end == std::string::npos) end = block.size();
    const std::string line = block.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos)
      ok = false;
    else if (!line.empty())
      ok = append(line);
    start = end + 2;
  }
  // Sent bodies go at once, without waiting for "100 Continue".
  if (ok) ok = append("Expect:");
  list->reset(head);
  return ok;
}

std::string ReadExtraAuthorities(Settings& settings, const std::string& path) {
  std::lock_guard<std::mutex> locker(settings.lock);
  if (settings.extra_ca_path != path) {
    QFile file(QString::fromLocal8Bit(path.c_str()));
    std::string bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() < (1 << 22)) {
      const QByteArray data = file.readAll();
      bytes.assign(data.constData(), static_cast<size_t>(data.size()));
    } else {
      qWarning().noquote() << "Extra certificate authority file cannot be read:"
                           << QString::fromLocal8Bit(path.c_str());
    }
    settings.extra_ca_path = path;
    settings.extra_ca_bytes = bytes;
  }
  return settings.extra_ca_bytes;
}

enum class Verb { kGet, kPost, kDelete, kUpload };

const char* VerbName(Verb verb) {
  switch (verb) {
    case Verb::kGet:
      return "GET";
    case Verb::kPost:
      return "POST";
    case Verb::kDelete:
      return "DELETE";
    case Verb::kUpload:
      return "UPLOAD";
  }
  return "";
}

void TellFailure(const TransferOptions& options, TransferFailure failure) {
  if (options.failure) *options.failure = failure;
}

// What a transfer takes from the shared settings, read once at its start.
struct SharedSettings {
  std::string user_agent;
  std::string proxy;
  std::string extra_ca;  // the extra authority file's bytes; empty when there is none
};

SharedSettings ReadSharedSettings(const AppConfig& config) {
  Settings& settings = GlobalSettings();
  SharedSettings shared;
  {
    std::lock_guard<std::mutex> locker(settings.lock);
    shared.user_agent = settings.user_agent;
    shared.proxy = settings.proxy;
  }
  const std::string extra_ca_path = config.extra_ca_file.toLocal8Bit().toStdString();
  if (!extra_ca_path.empty()) shared.extra_ca = ReadExtraAuthorities(settings, extra_ca_path);
  return shared;
}

TransferWatch MakeWatch(CURL* curl, const UploadProgress* progress, const TransferOptions& options,
                        const AppConfig& config) {
  TransferWatch watch;
  watch.curl = curl;
  watch.progress = progress;
  watch.options = &options;
  watch.stall_limit = Seconds(config.stall_timeout_seconds);
  watch.answer_limit =
      Seconds(options.answer_wait == AnswerWait::kAction ? config.action_answer_wait_seconds
                                                         : config.answer_wait_seconds);
  watch.notice_after = Seconds(config.answer_notice_seconds);
  return watch;
}

// Where to connect and how: the address, the request's head, the proxy, the authorities checked.
void SetConnectionOptions(CURL* curl, const std::string& url, curl_slist* headers, char* error_text,
                          const SharedSettings& shared, const AppConfig& config) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!shared.user_agent.empty())
    curl_easy_setopt(curl, CURLOPT_USERAGENT, shared.user_agent.c_str());
  if (!shared.proxy.empty()) curl_easy_setopt(curl, CURLOPT_PROXY, shared.proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  const std::string& extra_ca = shared.extra_ca;
  curl_blob extra_blob{const_cast<char*>(extra_ca.data()), extra_ca.size(), CURL_BLOB_COPY};
  // Added to the system's authorities, which stay in use.
  if (!extra_ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &extra_blob);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(config.connect_timeout_seconds));
}

// The transfer's watch on its progress and head, and where the answer's body goes (up to its cap).
void SetAnswerHandling(CURL* curl, TransferWatch* watch, ReplySink* sink, const AppConfig& config) {
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, watch);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CountHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, watch);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(config.max_reply_bytes));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
}

// The verb and its body: none, the given bytes, or the file as a multipart part named "file"
// (`mime` keeps it until the transfer ends). False when the file cannot be read.
bool SetRequest(CURL* curl, Verb verb, const std::string* request_body,
                const std::string* file_path, std::unique_ptr<curl_mime, MimeDeleter>* mime) {
  switch (verb) {
    case Verb::kGet:
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case Verb::kDelete:
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
      [[fallthrough]];
    case Verb::kPost:
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request_body->size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_body->c_str());
      break;
    case Verb::kUpload: {
      std::FILE* probe = std::fopen(file_path->c_str(), "rb");
      if (!probe) {
        qWarning().noquote() << "Upload refused: the file cannot be read:"
                             << QString::fromLocal8Bit(file_path->c_str());
        return false;
      }
      std::fclose(probe);
      mime->reset(curl_mime_init(curl));
      curl_mimepart* part = curl_mime_addpart(mime->get());
      curl_mime_name(part, "file");
      if (curl_mime_filedata(part, file_path->c_str()) != CURLE_OK) return false;
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime->get());
      break;
    }
  }
  return true;
}

// Tells the caller whether the whole request went out, after the transfer ended however it did.
void NoteRequestSent(CURL* curl, CURLcode result, const TransferWatch& watch,
                     const TransferOptions& options) {
  const bool sent_whole = result == CURLE_OK || WholeRequestSent(curl, watch);
  if (options.request_sent) *options.request_sent = sent_whole;
  if (sent_whole && options.request_out) options.request_out->store(true);
}

// Whether the watch stopped the transfer, and can say why.
bool StoppedByWatch(CURLcode result, const TransferWatch& watch) {
  return result == CURLE_ABORTED_BY_CALLBACK && FailureText(watch);
}

// Why a transfer failed, for the log: the answer's cap, the watch's verdict, or libcurl's words.
const char* FailureReason(CURLcode result, const TransferWatch& watch, const ReplySink& sink,
                          const char* error_text) {
  const bool watched = StoppedByWatch(result, watch);
  return sink.over_cap   ? "reply body over the size cap"
         : watched       ? FailureText(watch)
         : error_text[0] ? error_text
                         : curl_easy_strerror(result);
}

// The URL as the log may show it: a secret one only as its scheme and host.
std::string LoggedUrl(const std::string& url, const TransferOptions& options) {
  if (!options.url_is_secret) return url;
  const std::size_t host = url.find("://");
  if (host == std::string::npos) return "(a secret address)";
  const std::size_t path = url.find_first_of("/?#", host + 3);
  return url.substr(0, path) + "/...";
}

int Perform(Verb verb, const std::string& url, const std::string& header_block,
            const std::string* request_body, const std::string* file_path, std::string& reply_body,
            const UploadProgress* progress, const TransferOptions& options) {
  EnsureGlobalInit();
  reply_body.clear();
  TellFailure(options, TransferFailure::kOther);
  if (options.request_sent) *options.request_sent = false;
  const AppConfig config = AppConfig::Get();
  const SharedSettings shared = ReadSharedSettings(config);

  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return 0;
  CURL* curl = handle.get();
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  if (!BuildHeaderList(header_block, &headers)) {
    qWarning().noquote() << "HTTP request refused: malformed header block, url="
                         << LoggedUrl(url, options).c_str();
    return 0;
  }
  char error_text[CURL_ERROR_SIZE] = {};
  ReplySink sink{&reply_body, config.max_reply_bytes};
  TransferWatch watch = MakeWatch(curl, progress, options, config);
  SetConnectionOptions(curl, url, headers.get(), error_text, shared, config);
  SetAnswerHandling(curl, &watch, &sink, config);
  std::unique_ptr<curl_mime, MimeDeleter> mime;
  if (!SetRequest(curl, verb, request_body, file_path, &mime)) return 0;

  const CURLcode result = curl_easy_perform(curl);
  NoteRequestSent(curl, result, watch, options);
  if (result != CURLE_OK) {
    reply_body.clear();
    TellFailure(options, StoppedByWatch(result, watch) ? watch.failure : TransferFailure::kOther);
    qWarning().noquote() << "HTTP" << VerbName(verb)
                         << "failed:" << FailureReason(result, watch, sink, error_text)
                         << ", url=" << LoggedUrl(url, options).c_str()
                         << ", headers=" << MaskedHeaderBlock(header_block).c_str();
    return 0;
  }
  TellFailure(options, TransferFailure::kNone);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

}  // namespace

int libcurlGet(const std::string& url, const std::string& header_block, std::string& reply_body,
               const TransferOptions& options) {
  return Perform(Verb::kGet, url, header_block, nullptr, nullptr, reply_body, nullptr, options);
}

int libcurlPost(const std::string& url, const std::string& header_block,
                const std::string& request_body, std::string& reply_body,
                const TransferOptions& options) {
  return Perform(Verb::kPost, url, header_block, &request_body, nullptr, reply_body, nullptr,
                 options);
}

int libcurlDelete(const std::string& url, const std::string& header_block,
                  const std::string& request_body, std::string& reply_body,
                  const TransferOptions& options) {
  return Perform(Verb::kDelete, url, header_block, &request_body, nullptr, reply_body, nullptr,
                 options);
}

int libcurlUploadFile(const std::string& url, const std::string& header_block,
                      const std::string& file_path, std::string& reply_body,
                      const UploadProgress& progress, const TransferOptions& options) {
  return Perform(Verb::kUpload, url, header_block, nullptr, &file_path, reply_body, &progress,
                 options);
}

void libcurlSetUserAgent(const std::string& user_agent, const std::string& product_code) {
  EnsureGlobalInit();
  Settings& settings = GlobalSettings();
  std::lock_guard<std::mutex> locker(settings.lock);
  settings.user_agent = user_agent;
  qInfo().noquote() << "HTTP user agent set for product" << product_code.c_str();
}

void libcurlEnableProxy(const std::string& proxy_address) {
  if (proxy_address.empty()) return;
  EnsureGlobalInit();
  Settings& settings = GlobalSettings();
  std::lock_guard<std::mutex> locker(settings.lock);
  settings.proxy = proxy_address;
}

std::string MaskedHeaderBlock(const std::string& header_block) {
  std::string masked;
  size_t start = 0;
  while (start <= header_block.size()) {
    size_t end = header_block.find("\r\n", start);
    if (end == std::string::npos) end = header_block.size();
    std::string line = header_block.substr(start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "token" || name == "authorization") line = line.substr(0, colon + 1) + "***";
    }
    if (!masked.empty() || start > 0) masked += "\r\n";
    masked += line;
    start = end + 2;
  }
  return masked;
}

}  // namespace quillet
