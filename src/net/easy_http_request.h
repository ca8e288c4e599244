// One call to the supplier's service: path, method, hosts to try, form or query parameters and
// headers, run on the blocking pool through the HTTP library and answered on the posting thread.
// Configured and answered on one thread (the UI thread, or the CLI's main thread); the transfer
// runs on a pool thread, never at the same time as the configuring thread touches the request.
#pragma once

#include "base/json_model.h"
#include "base/ostler_thread.h"
#include "net/http_lib.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillet {

enum class RequestMethod { GET, POST, DELETE };

class EasyHttpRequest : public std::enable_shared_from_this<EasyHttpRequest> {
 public:
  using Callback = std::function<void(bool ok, const std::string* body)>;
  using JsonCallback = std::function<void(bool ok, std::shared_ptr<JsonModel> model)>;

  static std::shared_ptr<EasyHttpRequest> Create(const std::string& path, RequestMethod method);

  void SetHosts(const std::vector<std::string>& hosts);
  // Replaces an earlier value of `key`; an empty value is kept here and left out of the query.
  void AddParam(const std::string& key, const std::string& value);
  // An empty value adds nothing. A name or value holding CR or LF is refused (a warning is logged)
  // so that no header can be smuggled into the block.
  void AddHeader(const std::string& name, const std::string& value);

  // How long the call waits for the answer once the request is sent (kQuick unless set).
  void SetAnswerWait(AnswerWait wait) { answer_wait_ = wait; }
  // Runs once when the request has been sent and no answer has come for
  // AppConfig::answer_notice_seconds: on the calling thread for DoRequestAsync (before the
  // callback), on the running thread for RunBlocking.
  void SetStillWaitingNotice(std::function<void()> notice) { still_waiting_ = std::move(notice); }
  // When `cancel` becomes true the running transfer stops within a second (last_failure():
  // kStopped). `request_out` (may be null) becomes true, on the transfer's thread, once the whole
  // request is out.
  void SetCancelFlag(std::shared_ptr<std::atomic<bool>> cancel,
                     std::shared_ptr<std::atomic<bool>> request_out = {}) {
    cancel_ = std::move(cancel);
    request_out_ = std::move(request_out);
  }

  // Starts the call; `callback` runs on the calling thread, which must run a task loop. Returns
  // false (and never calls back) when the call could not be posted.
  bool DoRequestAsync(Callback callback);
  // As DoRequestAsync, then fills `model` from a non-empty body; a body that does not parse makes
  // `ok` false. The model is handed back filled or not.
  bool DoJsonRequestAsync(std::shared_ptr<JsonModel> model, JsonCallback callback);
  template <typename Model>
  bool DoJsonRequestAsync(std::shared_ptr<Model> model,
                          std::function<void(bool ok, std::shared_ptr<Model> model)> callback) {
    return DoJsonRequestAsync(std::static_pointer_cast<JsonModel>(model),
                              [model, callback = std::move(callback)](
                                  bool ok, std::shared_ptr<JsonModel>) { callback(ok, model); });
  }

  // Parameters with a value, in key order, as "k=v&k=v", written as they are.
  std::string QueryText() const;
  // Headers in name order as "Name:value" lines joined by CR LF.
  std::string HeaderBlock() const;
  // The call's full URL for `host`, the query appended for GET.
  std::string FullUrl(const std::string& host) const;

  // Runs the call on the current thread (one attempt per host until one answers 200) and returns
  // the last status; `body` receives the last reply body.
  int RunBlocking(std::string* body);

  const std::string& path() const { return path_; }
  RequestMethod method() const { return method_; }
  int last_http_ret_code() const { return last_http_ret_code_; }
  // Why the last attempt got no answer (kNone when it got one); read in the callback.
  TransferFailure last_failure() const { return last_failure_; }
  // Whether the last attempt's whole request went out (read in the callback). Without an answer
  // such a request may still have been carried out.
  bool last_request_sent() const { return last_request_sent_; }

 private:
  EasyHttpRequest(const std::string& path, RequestMethod method);

  std::string path_;
  RequestMethod method_;
  std::vector<std::string> hosts_;
  std::map<std::string, std::string> params_;
  std::map<std::string, std::string> headers_;
  AnswerWait answer_wait_ = AnswerWait::kQuick;
  std::function<void()> still_waiting_;
  int last_http_ret_code_ = 0;
  TransferFailure last_failure_ = TransferFailure::kNone;
  bool last_request_sent_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<std::atomic<bool>> request_out_;
};

}  // namespace quillet
