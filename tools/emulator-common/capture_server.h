// Raw-capturing HTTP and HTTPS servers for the local emulators.
//
// cpp-httplib parses a request head into a sorted, trimmed header map, which loses what the
// emulator must journal: the request line as sent, the header lines in the order received and the
// exact spacing after each colon. These servers run every accepted connection through our own
// stream, which copies the head's bytes before httplib parses them, and let a handler drop the
// connection without answering. Each connection lives on one of httplib's worker threads; the
// exchange of the request being handled is reachable from that thread through CurrentExchange().
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace emulator {

// What the connection saw of the request that the calling worker thread handles.
struct RawExchange {
  std::string head;  // request line, header lines and the empty line, as received
  bool head_complete = false;
  uint64_t body_bytes = 0;  // raw bytes read after the head (chunk framing included)
  bool tls = false;
  bool handled = false;  // a route handler saw this request and journaled it
  bool drop = false;     // a handler asks to close the connection without an answer
};

// The exchange of the request handled on the calling thread, or nullptr outside a handler.
RawExchange* CurrentExchange();

// Called (on the worker thread) for a request that httplib answered without reaching a handler,
// for example a malformed request line, so that it still appears in the journal.
using UnhandledRequestHook = std::function<void(const RawExchange&)>;

// Called when a TLS handshake fails (for example because the client refused the certificate).
using HandshakeFailureHook = std::function<void()>;

class CaptureServer : public httplib::Server {
 public:
  void SetUnhandledRequestHook(UnhandledRequestHook hook) { unhandled_hook_ = std::move(hook); }

 private:
  bool process_and_close_socket(socket_t sock) override;

  UnhandledRequestHook unhandled_hook_;
};

class CaptureTlsServer : public httplib::SSLServer {
 public:
  CaptureTlsServer(const char* cert_path, const char* key_path);

  void SetUnhandledRequestHook(UnhandledRequestHook hook) { unhandled_hook_ = std::move(hook); }
  void SetHandshakeFailureHook(HandshakeFailureHook hook) { handshake_hook_ = std::move(hook); }

 private:
  bool process_and_close_socket(socket_t sock) override;

  UnhandledRequestHook unhandled_hook_;
  HandshakeFailureHook handshake_hook_;
};

}  // namespace emulator
