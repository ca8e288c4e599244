/*
 * Builds one HTTP call and runs it against each configured host in turn. Parameters and headers
 * sit in sorted maps and become a query string and a CR LF header block, which RunBlocking passes
 * to the libcurl wrappers. DoRequestAsync runs RunBlocking in a pool task and posts the outcome
 * back to the calling thread. DoJsonRequestAsync adds JSON parsing to that reply. Both tasks hold
 * a shared_ptr to the request, so it must come from Create, and the last attempt's results are
 * left in members for the callback to read.
 */
#include "net/easy_http_request.h"

#include "net/http_lib.h"

#include <QDebug>

namespace quillet {
namespace {
bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}
}  // namespace

std::shared_ptr<EasyHttpRequest> EasyHttpRequest::Create(const std::string& path,
                                                         RequestMethod method) {
  // The constructor is private, so make_shared cannot reach it; shared ownership is needed for
  // shared_from_this in the async calls.
  return std::shared_ptr<EasyHttpRequest>(new EasyHttpRequest(path, method));
}

EasyHttpRequest::EasyHttpRequest(const std::string& path, RequestMethod method)
    : path_(path), method_(method) {}

void EasyHttpRequest::SetHosts(const std::vector<std::string>& hosts) { hosts_ = hosts; }

void EasyHttpRequest::AddParam(const std::string& key, const std::string& value) {
  params_[key] = value;
}

void EasyHttpRequest::AddHeader(const std::string& name, const std::string& value) {
  // An empty value returns early, so an earlier header of the same name is kept, not cleared.
  if (value.empty()) return;
  if (HasLineBreak(name) || HasLineBreak(value)) {
    qWarning().noquote() << "Header" << QString::fromStdString(name)
                         << "refused: its name or value holds a line break";
    return;
  }
  headers_[name] = value;
}

std::string EasyHttpRequest::QueryText() const {
  std::string text;
  for (const auto& [key, value] : params_) {
    // Example: params {a:"1", b:"", c:"3"} give "a=1&c=3".
    if (value.empty()) continue;
    if (!text.empty()) text += '&';
    text += key;
    text += '=';
    text += value;
  }
  return text;
}

std::string EasyHttpRequest::HeaderBlock() const {
  std::string block;
  for (const auto& [name, value] : headers_) {
    if (!block.empty()) block += "\r\n";
    block += name;
    block += ':';
    block += value;
  }
  return block;
}

std::string EasyHttpRequest::FullUrl(const std::string& host) const {
  std::string url = host + path_;
  if (method_ == RequestMethod::GET) {
    const std::string query = QueryText();
    // POST and DELETE send the query as the request body instead (see RunBlocking).
    if (!query.empty()) url += '?' + query;
  }
  return url;
}

int EasyHttpRequest::RunBlocking(std::string* body) {
  const std::string header_block = HeaderBlock();
  const std::string query = QueryText();
  int status = 0;
  TransferOptions options;
  options.answer_wait = answer_wait_;
  options.still_waiting = still_waiting_;
  // These point at members and are written from the transfer's thread; they are read after the
  // reply is posted back.
  options.failure = &last_failure_;
  options.request_sent = &last_request_sent_;
  options.cancel = cancel_.get();
  options.request_out = request_out_.get();
  for (const std::string& host : hosts_) {
    const std::string url = FullUrl(host);
    // Cleared for each host, so only the last attempt's body is left.
    body->clear();
    switch (method_) {
      case RequestMethod::GET:
        status = libcurlGet(url, header_block, *body, options);
        break;
      case RequestMethod::POST:
        status = libcurlPost(url, header_block, query, *body, options);
        break;
      case RequestMethod::DELETE:
        status = libcurlDelete(url, header_block, query, *body, options);
        break;
    }
    // Example: hosts A and B. A answers 500, a warning is logged and B is tried. If B answers 200,
    // the loop stops. With no hosts, 0 is returned and body is untouched.
    if (status == 200) break;
    qWarning().noquote() << QString::fromStdString("urlfullpath=" + url +
                                                   ",ret = " + std::to_string(status));
    // A request that went out whole may have been carried out: it is never sent again elsewhere.
    if (status == 0 && last_request_sent_) break;
  }
  last_http_ret_code_ = status;
  return status;
}

bool EasyHttpRequest::DoRequestAsync(Callback callback) {
  int current = 0;
  // The reply is posted back by this thread's identifier, so a thread without one is refused
  // before anything is posted.
  if (!OstlerThread::CurrentIdentifier(&current)) {
    qCritical().noquote() << "Check failed: message_loop. ";
    return false;
  }
  // Keeps the request alive until both the pool task and the reply have run.
  auto self = shared_from_this();
  auto ok = std::make_shared<bool>(false);
  auto body = std::make_shared<std::string>();
  if (still_waiting_) {
    // The notice is posted back to this thread: it runs before the reply, which is posted later.
    still_waiting_ = [current, notice = std::move(still_waiting_)] {
      OstlerThread::PostTask(current, QUILLET_FROM_HERE, notice);
    };
  }
  return OstlerThread::PostPoolTaskAndReply(
      QUILLET_FROM_HERE, [self, ok, body] { *ok = self->RunBlocking(body.get()) == 200; },
      [self, ok, body, callback = std::move(callback)] {
        if (callback) callback(*ok, body.get());
      });
}

bool EasyHttpRequest::DoJsonRequestAsync(std::shared_ptr<JsonModel> model, JsonCallback callback) {
  auto self = shared_from_this();
  return DoRequestAsync(
      [self, model, callback = std::move(callback)](bool ok, const std::string* body) {
        // An empty body skips parsing, and ok keeps the transfer's result.
        if (!body->empty()) {
          QString error;
          const QByteArray text = QByteArray::fromStdString(*body);
          if (!model->Parse(text, &error)) {
            // The body is not logged: a reply can hold save ids or world settings with the
            // server's passwords. Its size and the parser's error (an offset or a key name) are.
            qCritical().noquote() << "DoJsonRequestAsync: " + QString::fromStdString(self->path_) +
                                         " Parse json failed, error: " + error + ",response=(" +
                                         QString::number(text.size()) + " bytes, not logged)";
            ok = false;
          }
        }
        if (callback) callback(ok, model);
      });
}

}  // namespace quillet
