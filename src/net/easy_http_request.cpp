#include "net/easy_http_request.h"

#include "net/http_lib.h"

#include <QDebug>

namespace quillet {
namespace {
// A body logged with a parse error is cut here so that one bad reply cannot flood the log.
constexpr qsizetype kLoggedBodyLimit = 4096;

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}
}  // namespace

std::shared_ptr<EasyHttpRequest> EasyHttpRequest::Create(const std::string& path,
                                                         RequestMethod method) {
  return std::shared_ptr<EasyHttpRequest>(new EasyHttpRequest(path, method));
}

EasyHttpRequest::EasyHttpRequest(const std::string& path, RequestMethod method)
    : path_(path), method_(method) {}

void EasyHttpRequest::SetHosts(const std::vector<std::string>& hosts) { hosts_ = hosts; }

void EasyHttpRequest::AddParam(const std::string& key, const std::string& value) {
  params_[key] = value;
}

void EasyHttpRequest::AddHeader(const std::string& name, const std::string& value) {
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
    if (!query.empty()) url += '?' + query;
  }
  return url;
}

int EasyHttpRequest::RunBlocking(std::string* body) {
  const std::string header_block = HeaderBlock();
  const std::string query = QueryText();
  int status = 0;
  for (const std::string& host : hosts_) {
    const std::string url = FullUrl(host);
    body->clear();
    switch (method_) {
      case RequestMethod::GET:
        status = libcurlGet(url, header_block, *body);
        break;
      case RequestMethod::POST:
        status = libcurlPost(url, header_block, query, *body);
        break;
      case RequestMethod::DELETE:
        status = libcurlDelete(url, header_block, query, *body);
        break;
    }
    if (status != 200) {
      qWarning().noquote() << QString::fromStdString("urlfullpath=" + url +
                                                     ",ret = " + std::to_string(status));
    } else {
      break;
    }
  }
  last_http_ret_code_ = status;
  return status;
}

bool EasyHttpRequest::DoRequestAsync(Callback callback) {
  int current = 0;
  if (!OstlerThread::CurrentIdentifier(&current)) {
    qCritical().noquote() << "Check failed: message_loop. ";
    return false;
  }
  auto self = shared_from_this();
  auto ok = std::make_shared<bool>(false);
  auto body = std::make_shared<std::string>();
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
        if (!body->empty()) {
          QString error;
          const QByteArray text = QByteArray::fromStdString(*body);
          if (!model->Parse(text, &error)) {
            QByteArray shown = text.left(kLoggedBodyLimit);
            if (text.size() > kLoggedBodyLimit)
              shown += "...(" + QByteArray::number(text.size()) + " bytes)";
            qCritical().noquote() << "DoJsonRequestAsync: " + QString::fromStdString(self->path_) +
                                         " Parse json failed, error: " + error +
                                         ",response=" + QString::fromUtf8(shown);
            ok = false;
          }
        }
        if (callback) callback(ok, model);
      });
}

}  // namespace quillet
