// The host simulator's --launch: starts the tool as this process's child, held back before it runs
// its first instruction until Release(), so that the objects named after the child's process id
// are in place before the tool looks for them. The child writes to this process's standard output
// and error. Main thread only.
#pragma once

#include <QStringList>

#include <chrono>
#include <memory>

namespace hostsim {

class HeldChild {
 public:
  HeldChild();
  ~HeldChild();
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;

  // Starts `program_and_arguments` held back; false (reported on standard error) on failure.
  bool Start(const QStringList& program_and_arguments);
  qint64 process_id() const { return process_id_; }
  // Lets the child run.
  void Release();
  // Waits for the child to end; a child still running at `deadline` is ended.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  struct State;  // each system's own
  std::unique_ptr<State> state_;
  qint64 process_id_ = -1;
};

}  // namespace hostsim
