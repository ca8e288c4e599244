// Entry of the supplier emulator: a local stand-in for the supplier API on 127.0.0.1, over HTTP
// or HTTPS, for tests and demo runs. The main thread runs the server's accept loop; a watcher
// thread waits for SIGTERM/SIGINT (or the control API's shutdown, or the lifetime limit) and
// stops the server; httplib's worker threads serve the connections.
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "capture_server.h"
#include "control_api.h"
#include "emulator_options.h"
#include "fault_table.h"
#include "journal.h"
#include "stop_signal.h"
#include "supplier_api.h"
#include "supplier_state.h"

namespace {

constexpr size_t kWorkerThreads = 16;

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGUSR1);
  return set;
}

std::string MakeStateDir(const std::string& wanted) {
  if (!wanted.empty()) {
    QDir().mkpath(QString::fromStdString(wanted));
    return wanted;
  }
  std::string pattern = QDir::tempPath().toStdString() + "/supplier-emulator-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  bool help = false;
  auto options = emulator::ParseOptions(argc, argv, &error, &help);
  if (help) {
    std::fputs(emulator::UsageText(), stdout);
    return 0;
  }
  if (!options) {
    std::fprintf(stderr, "supplier-emulator: %s\n%s", error.c_str(), emulator::UsageText());
    return 2;
  }

  // Stop signals are taken by the watcher thread only; every later thread inherits the mask.
  sigset_t stop_signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A test that dies without stopping us must not leave us running.
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  const std::string state_dir = MakeStateDir(options->state_dir);
  if (state_dir.empty()) {
    std::fprintf(stderr, "supplier-emulator: cannot create a state folder\n");
    return 1;
  }
  const QString state_path = QString::fromStdString(state_dir);

  emulator::SupplierState state(QString::fromStdString(options->serial));
  if (options->memory_percent) {
    QString ignored;
    state.Apply(QJsonObject{{"memory_percent", *options->memory_percent}}, &ignored);
  }
  emulator::FaultTable faults;
  emulator::Journal journal(QDir(state_path).filePath("journal.jsonl"));
  emulator::StopSignal stop;

  const bool tls = !options->tls_cert.empty();
  std::unique_ptr<httplib::Server> server;
  if (tls) {
    auto tls_server = std::make_unique<emulator::CaptureTlsServer>(options->tls_cert.c_str(),
                                                                   options->tls_key.c_str());
    if (!tls_server->is_valid()) {
      std::fprintf(stderr, "supplier-emulator: cannot load the certificate or key\n");
      return 1;
    }
    tls_server->SetHandshakeFailureHook([&state] { state.RecordHandshakeFailure(); });
    server = std::move(tls_server);
  } else {
    server = std::make_unique<emulator::CaptureServer>();
  }
  server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };

  emulator::SupplierApiConfig config;
  config.base_path = options->base_path;
  config.upload_field = options->upload_field;
  config.upload_dir = QDir(state_path).filePath("uploads");
  emulator::SupplierApi api(config, state, faults, journal, stop);
  emulator::ControlApi control(state, faults, journal, [] { kill(getpid(), SIGUSR1); });
  control.Install(*server);
  api.Install(*server);
  auto unhandled = [&api](const emulator::RawExchange& exchange) {
    api.JournalUnhandled(exchange);
  };
  if (tls) {
    static_cast<emulator::CaptureTlsServer*>(server.get())->SetUnhandledRequestHook(unhandled);
  } else {
    static_cast<emulator::CaptureServer*>(server.get())->SetUnhandledRequestHook(unhandled);
  }

  int port = options->port;
  if (port == 0) {
    port = server->bind_to_any_port("127.0.0.1");
  } else if (!server->bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "supplier-emulator: cannot listen on 127.0.0.1:%d\n", options->port);
    return 1;
  }

  std::atomic<bool> served{false};
  std::thread watcher([&] {
    if (options->max_lifetime_sec > 0) {
      timespec limit{options->max_lifetime_sec, 0};
      sigtimedwait(&stop_signals, nullptr, &limit);
    } else {
      int received = 0;
      sigwait(&stop_signals, &received);
    }
    stop.Raise();
    // stop() does nothing until the accept loop runs, so repeat it until the loop has ended.
    while (!served) {
      server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  std::printf("listening %s://127.0.0.1:%d/\n", tls ? "https" : "http", port);
  std::fflush(stdout);
  std::fprintf(stderr, "supplier-emulator: state folder %s\n", state_dir.c_str());

  server->listen_after_bind();
  served = true;
  if (!stop.raised()) kill(getpid(), SIGUSR1);  // wakes the watcher if the loop ended by itself
  watcher.join();
  return 0;
}
