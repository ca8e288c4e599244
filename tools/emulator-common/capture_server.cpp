// Raw-capturing HTTP and HTTPS servers; see capture_server.h. Runs on httplib's worker threads.
#include "capture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

namespace emulator {
namespace {

// Set by ServeConnection only while httplib processes one request on this worker thread, so
// CurrentExchange lets code running inside that request reach its raw record. It is null between
// requests and on every other thread.
thread_local RawExchange* current_exchange = nullptr;

// Request heads larger than this are cut in the copy (httplib refuses far smaller ones anyway).
constexpr size_t kMaxHeadCopy = 256 * 1024;
// Size of the read buffer; one recv or SSL_read fills at most this much, and httplib's reads are
// served from it.
constexpr size_t kReadChunk = 16 * 1024;
// Slice of a keep-alive wait, so that a stopping server closes idle connections quickly.
constexpr int kWaitSliceMs = 100;

// Converts a seconds/microseconds pair to poll milliseconds: 5 s and 250000 us give 5250.
int ToMs(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

// The socket's own time-outs get whole seconds only; the poll waits use the full values through
// ToMs.
void SetBlockingWithTimeouts(int sock, time_t read_sec, time_t write_sec) {
  timeval read_tv{};
  read_tv.tv_sec = read_sec;
  timeval write_tv{};
  write_tv.tv_sec = write_sec;
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &read_tv, sizeof(read_tv));
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &write_tv, sizeof(write_tv));
}

// Fills ip and port only for an IPv4 address. On failure, or for another address family, they keep
// whatever the caller had in them.
void AddressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                : getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0 || addr.ss_family != AF_INET) return;
  const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
  ip = text;
  port = ntohs(in->sin_port);
}

// A socket (or TLS) stream that copies every byte httplib reads into the current exchange.
class TapStream final : public httplib::Stream {
 public:
  TapStream(int sock, SSL* ssl, int read_ms, int write_ms)
      : sock_(sock), ssl_(ssl), read_ms_(read_ms), write_ms_(write_ms), buf_(kReadChunk) {}

  // Each request on a keep-alive connection starts a fresh record, so no head bytes or drop flag
  // carry over into the next one.
  void BeginExchange() {
    exchange_ = RawExchange{};
    exchange_.tls = ssl_ != nullptr;
  }
  RawExchange& exchange() { return exchange_; }

  // Waits up to `ms` for the next request's first byte, giving up early when `stopping` says so.
  template <class StopFn>
  bool WaitForNextRequest(int ms, StopFn stopping) const {
    // Waits in 100 ms slices: with ms = 5000 that is at most 50 slices, and stopping is checked
    // before each one, so a stopping server is noticed within one slice.
    for (int waited = 0; waited < ms; waited += kWaitSliceMs) {
      if (stopping()) return false;
      // Bytes already in the buffer, or decrypted and waiting inside TLS, do not show up on poll,
      // so they are checked first.
      if (HasBufferedInput() || WaitFor(POLLIN, kWaitSliceMs)) return true;
    }
    return false;
  }

  bool is_readable() const override { return HasBufferedInput() || WaitFor(POLLIN, read_ms_); }
  bool is_writable() const override { return WaitFor(POLLOUT, write_ms_); }

  // Serves from the buffer and refills it with one recv or SSL_read when it is empty. A call gets
  // at most what is buffered: asking for 10 with 4 left returns 4. Each byte returned is recorded
  // in the exchange.
  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == len_ && !Fill()) return -1;
    size_t n = std::min(size, len_ - pos_);
    std::memcpy(ptr, buf_.data() + pos_, n);
    pos_ += n;
    Record(ptr, n);
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    // Once the exchange is marked drop, every write fails, so the client gets no response.
    // SSL_write takes an int, hence the clamp to INT_MAX.
    if (exchange_.drop || !is_writable()) return -1;
    if (ssl_ != nullptr) {
      int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      return n > 0 ? n : -1;
    }
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE.
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    AddressOf(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  bool HasBufferedInput() const {
    return pos_ < len_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0);
  }

  bool WaitFor(short events, int ms) const {
    pollfd pfd{sock_, events, 0};
    int rc;
    // poll is retried when a signal interrupts it; a time-out or any other error counts as not
    // ready.
    do {
      rc = ::poll(&pfd, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
  }

  // Waits up to the read time-out. If the peer has closed (0) or the read fails, the buffer stays
  // empty and read returns -1.
  bool Fill() {
    pos_ = len_ = 0;
    if (!is_readable()) return false;
    ssize_t n = ssl_ != nullptr ? SSL_read(ssl_, buf_.data(), static_cast<int>(buf_.size()))
                                : ::recv(sock_, buf_.data(), buf_.size(), 0);
    if (n <= 0) return false;
    len_ = static_cast<size_t>(n);
    return true;
  }

  // Until the head is marked complete, bytes are copied into head, capped at 256 KiB in total;
  // after that only their count is kept. With 10 bytes of room left, a 16 KiB chunk adds just 10.
  void Record(const char* data, size_t n) {
    if (exchange_.head_complete) {
      exchange_.body_bytes += n;
    } else if (exchange_.head.size() < kMaxHeadCopy) {
      exchange_.head.append(data, std::min(n, kMaxHeadCopy - exchange_.head.size()));
    }
  }

  int sock_;
  SSL* ssl_;
  int read_ms_;
  int write_ms_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  RawExchange exchange_;
};

// The keep-alive loop shared by both servers. `process` runs one request through httplib.
template <class ProcessFn, class StopFn>
void ServeConnection(TapStream& strm, size_t max_count, int keep_alive_ms, StopFn stopping,
                     ProcessFn process, const UnhandledRequestHook& hook) {
  // At most max_count requests per connection; left == 1 tells httplib this is the last one, so it
  // closes the connection after responding.
  for (size_t left = max_count; left > 0; --left) {
    if (!strm.WaitForNextRequest(keep_alive_ms, stopping)) return;
    strm.BeginExchange();
    RawExchange& exchange = strm.exchange();
    current_exchange = &exchange;
    bool connection_closed = false;
    // httplib calls the setup callback with the parsed request. From then on, bytes read count as
    // body rather than head.
    bool ok = process(strm, left == 1, connection_closed, [&exchange](httplib::Request& request) {
      exchange.head_complete = true;
      // A request without Content-Length or Transfer-Encoding has no body; tell
      // httplib so, or it would read a bodyless DELETE until the time-out.
      if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
        request.set_header("Content-Length", "0");
      }
    });
    current_exchange = nullptr;
    // A request that no handler claimed, but that did read some bytes, goes to the hook together
    // with its raw copy.
    if (!exchange.handled && !exchange.head.empty() && hook) hook(exchange);
    // The connection ends after a failed request, a close asked for by either side, or a dropped
    // exchange.
    if (!ok || connection_closed || exchange.drop) return;
  }
}

// SSL_new calls on the shared context from different worker threads are made one at a time through
// this mutex.
std::mutex& SslNewMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

RawExchange* CurrentExchange() { return current_exchange; }

bool CaptureServer::process_and_close_socket(socket_t sock) {
  SetBlockingWithTimeouts(sock, read_timeout_sec_, write_timeout_sec_);
  TapStream strm(sock, nullptr, ToMs(read_timeout_sec_, read_timeout_usec_),
                 ToMs(write_timeout_sec_, write_timeout_usec_));
  // The server counts as stopping once its listening socket has been set to INVALID_SOCKET.
  ServeConnection(
      strm, keep_alive_max_count_, ToMs(keep_alive_timeout_sec_, 0),
      [this] { return svr_sock_ == INVALID_SOCKET; },
      [this](httplib::Stream& s, bool close, bool& closed,
             const std::function<void(httplib::Request&)>& setup) {
        return process_request(s, close, closed, setup);
      },
      unhandled_hook_);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  // A plain connection always reports success, whatever happened while it was served.
  return true;
}

CaptureTlsServer::CaptureTlsServer(const char* cert_path, const char* key_path)
    : httplib::SSLServer(cert_path, key_path) {}

bool CaptureTlsServer::process_and_close_socket(socket_t sock) {
  SetBlockingWithTimeouts(sock, read_timeout_sec_, write_timeout_sec_);
  SSL* ssl = nullptr;
  {
    std::lock_guard<std::mutex> lock(SslNewMutex());
    ssl = SSL_new(ssl_context());
  }
  bool served = false;
  if (ssl != nullptr) {
    SSL_set_fd(ssl, sock);
    // If the TLS handshake fails, no request is served and only the handshake hook, if one is set,
    // is called.
    if (SSL_accept(ssl) == 1) {
      TapStream strm(sock, ssl, ToMs(read_timeout_sec_, read_timeout_usec_),
                     ToMs(write_timeout_sec_, write_timeout_usec_));
      ServeConnection(
          strm, keep_alive_max_count_, ToMs(keep_alive_timeout_sec_, 0),
          [this] { return svr_sock_ == INVALID_SOCKET; },
          [this](httplib::Stream& s, bool close, bool& closed,
                 const std::function<void(httplib::Request&)>& setup) {
            return process_request(s, close, closed, setup);
          },
          unhandled_hook_);
      // A dropped exchange skips the TLS close_notify, so the client sees the connection cut off
      // rather than closed cleanly.
      if (!strm.exchange().drop) SSL_shutdown(ssl);
      served = true;
    } else if (handshake_hook_) {
      handshake_hook_();
    }
    SSL_free(ssl);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  // True only when the handshake succeeded and the connection was served.
  return served;
}

}  // namespace emulator
