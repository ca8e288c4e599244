// The HTTP library operations over libcurl: GET, POST and DELETE with a header block, a multipart
// file upload streamed from disk, and the process-wide user agent and proxy. Every call uses its
// own transfer handle, so the operations may run on several threads at once. Each returns the HTTP
// status, or 0 when no HTTP answer arrived (connection, TLS, time-out, over-size reply); the reply
// body is kept whatever the status and is empty when the status is 0.
//
// Every transfer verifies the server's certificate and host name (system authorities plus
// AppConfig::extra_ca_file), gives up connecting after AppConfig::connect_timeout_seconds, and
// fails a reply body larger than AppConfig::max_reply_bytes. While bytes move (the request going
// out, the answer coming in) a transfer is aborted when none moves for
// AppConfig::stall_timeout_seconds; once the request is sent completely, the wait for the first
// byte of the answer has its own limit (TransferOptions::answer_wait), so a supplier that works
// long before it answers is not taken for a stalled one. Redirects are not followed; only http
// and https.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace quillet {

// How long a transfer waits for the answer once its request is sent completely: kQuick for
// readings (AppConfig::answer_wait_seconds), kAction for calls that replace, restart or delete
// something on the server, which the supplier may take minutes to carry out
// (AppConfig::action_answer_wait_seconds).
enum class AnswerWait { kQuick, kAction };

// Why a transfer that returned 0 got no HTTP answer.
enum class TransferFailure {
  kNone,            // an answer arrived (whatever its status)
  kOther,           // refused before sending, no connection, TLS, broken or over-size reply
  kStalled,         // no byte moved for the stall limit while the request or the answer moved
  kNoAnswerInTime,  // the request was sent completely; no answer came within the answer wait
  kStopped,         // the caller stopped it (the upload's progress callback or the cancel flag)
};

struct TransferOptions {
  AnswerWait answer_wait = AnswerWait::kQuick;
  // Called once, on the transfer's thread, when the request has been sent completely and no
  // answer has come for AppConfig::answer_notice_seconds.
  std::function<void()> still_waiting;
  // When set, receives why no answer arrived (kNone when one did).
  TransferFailure* failure = nullptr;
  // When set and it becomes true, the transfer stops within a second (kStopped), also after the
  // request went out.
  const std::atomic<bool>* cancel = nullptr;
  // When set, receives whether the whole request (head and body) went out. A request that went out
  // whole may have been carried out even when no answer came: a dropped connection, a missing
  // answer or a cancel after that point does not mean "not done".
  bool* request_sent = nullptr;
  // When set, becomes true (on the transfer's thread) as soon as the whole request is out.
  std::atomic<bool>* request_out = nullptr;
  // The URL is a secret (a webhook address): the log names only its scheme and host.
  bool url_is_secret = false;
};

// Header block: header lines ("Name:value" or "Name: value") joined by CR LF, no final CR LF.

int libcurlGet(const std::string& url, const std::string& header_block, std::string& reply_body,
               const TransferOptions& options = {});
int libcurlPost(const std::string& url, const std::string& header_block,
                const std::string& request_body, std::string& reply_body,
                const TransferOptions& options = {});
int libcurlDelete(const std::string& url, const std::string& header_block,
                  const std::string& request_body, std::string& reply_body,
                  const TransferOptions& options = {});

// Called while the upload runs with the bytes sent so far and the request's total size; returning
// false aborts the transfer (status 0).
using UploadProgress = std::function<bool(std::int64_t sent, std::int64_t total)>;
// Sends the file at `file_path` (local 8-bit encoding) as the form field "file" of a
// multipart/form-data POST, read from disk while sending.
int libcurlUploadFile(const std::string& url, const std::string& header_block,
                      const std::string& file_path, std::string& reply_body,
                      const UploadProgress& progress = {}, const TransferOptions& options = {});

// Process-wide settings for every later transfer; set once at start-up, before any request.
// `product_code` names the product in the library's own log records.
void libcurlSetUserAgent(const std::string& user_agent, const std::string& product_code);
// An empty address is ignored (the proxy setting stays as it was).
void libcurlEnableProxy(const std::string& proxy_address);

// The header block with the value of any "Token" or "Authorization" header replaced by "***",
// for log records.
std::string MaskedHeaderBlock(const std::string& header_block);

}  // namespace quillet
