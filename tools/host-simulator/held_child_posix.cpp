/*
 * Starts the program in a forked child that blocks reading a pipe until Release() writes one byte,
 * then replaces itself with the program. WaitUntil() polls for the child's end and sends SIGTERM
 * once the deadline passes. If the write end is closed with no byte written, the child exits with
 * 127 without ever running the program; this happens in the destructor or when this process ends.
 */
#include "held_child.h"

#include "published_objects.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace hostsim {

// The child waits on a pipe before it replaces itself with the program.
struct HeldChild::State {
  int release_fd = -1;
};

HeldChild::HeldChild() : state_(std::make_unique<State>()) {}

HeldChild::~HeldChild() {
  if (state_->release_fd >= 0) close(state_->release_fd);
}

bool HeldChild::Start(const QStringList& program_and_arguments) {
  // The arguments are converted before fork, so the child only touches plain strings before
  // execvp.
  std::vector<std::string> argv;
  for (const QString& argument : program_and_arguments)
    argv.push_back(argument.toLocal8Bit().toStdString());
  int gate[2];
  if (pipe(gate) != 0) return Fail("pipe");
  const pid_t child = fork();
  if (child < 0) {
    close(gate[0]);
    close(gate[1]);
    return Fail("fork");
  }
  if (child == 0) {
    close(gate[1]);
    char go = 0;
    // A read of 0 bytes means the pipe closed without the release byte.
    if (read(gate[0], &go, 1) != 1) _exit(127);
    close(gate[0]);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(gate[0]);
  state_->release_fd = gate[1];
  process_id_ = child;
  return true;
}

void HeldChild::Release() {
  if (state_->release_fd < 0) return;
  // One byte is enough to wake the child; closing the pipe right after means a second Release()
  // does nothing.
  if (write(state_->release_fd, "g", 1) != 1) Fail("releasing the child");
  close(state_->release_fd);
  state_->release_fd = -1;
}

void HeldChild::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  if (process_id_ <= 0) return;
  const pid_t child = static_cast<pid_t>(process_id_);
  int status = 0;
  // waitpid returns the child's id once it has ended, or -1 on error; either one ends the polling,
  // which runs every 50 ms.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(child, SIGTERM);
      waitpid(child, &status, 0);
      break;
    }
    usleep(50000);
  }
  process_id_ = -1;
}

}  // namespace hostsim
