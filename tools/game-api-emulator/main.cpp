// Entry of the game API emulator: a local stand-in for the game server's REST API on 127.0.0.1,
// plain HTTP, for tests and demo runs. The admin password is set through the control API (never
// on this command line). The main thread runs the accept loop; a watcher thread waits for
// SIGTERM/SIGINT (or the control API's shutdown, or the lifetime limit) and stops the server;
// httplib's worker threads serve the connections.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "capture_server.h"
#include "fault_table.h"
#include "game_api.h"
#include "game_state.h"
#include "journal.h"
#include "stop_signal.h"

namespace {

constexpr size_t kWorkerThreads = 8;
constexpr char kUsage[] =
    "usage: game-api-emulator [--port N] [--journal FILE] [--max-lifetime SECONDS]\n"
    "Listens on 127.0.0.1 and prints \"listening http://127.0.0.1:PORT/\" when ready.\n"
    "The admin password starts as \"emulator-admin\"; POST /__control/state changes it.\n";

struct Options {
  int port = 0;
  std::string journal;
  int max_lifetime_sec = 0;
};

bool Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--port") {
      options->port = std::atoi(value.c_str());
    } else if (arg == "--journal") {
      options->journal = value;
    } else if (arg == "--max-lifetime") {
      options->max_lifetime_sec = std::atoi(value.c_str());
    } else {
      return false;
    }
  }
  return options->port >= 0 && options->port <= 65535 && options->max_lifetime_sec >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) return std::fputs(kUsage, stdout), 0;
  if (!Parse(argc, argv, &options)) return std::fputs(kUsage, stderr), 2;

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
    sigaddset(&stop_signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  game_emulator::GameState state;
  emulator::FaultTable faults;
  emulator::Journal journal(QString::fromStdString(options.journal));
  emulator::StopSignal stop;

  emulator::CaptureServer server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  game_emulator::GameApi api(state, faults, journal, stop);
  game_emulator::InstallControl(server, state, faults, journal, [] { kill(getpid(), SIGUSR1); });
  api.Install(server);
  server.SetUnhandledRequestHook(
      [&api](const emulator::RawExchange& exchange) { api.JournalUnhandled(exchange); });

  const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                   : server.bind_to_port("127.0.0.1", options.port) ? options.port
                                                                    : -1;
  if (port <= 0) {
    std::fprintf(stderr, "game-api-emulator: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }

  std::atomic<bool> served{false};
  std::thread watcher([&] {
    if (options.max_lifetime_sec > 0) {
      timespec limit{options.max_lifetime_sec, 0};
      sigtimedwait(&stop_signals, nullptr, &limit);
    } else {
      int received = 0;
      sigwait(&stop_signals, &received);
    }
    stop.Raise();
    while (!served) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  std::printf("listening http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  server.listen_after_bind();
  served = true;
  if (!stop.raised()) kill(getpid(), SIGUSR1);
  watcher.join();
  return 0;
}
