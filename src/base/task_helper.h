// The posting operations behind an interface, so that holders (the window base, the request
// layer) can be given another implementation. TaskHelper forwards to OstlerThread. Any thread.
#pragma once

#include "base/ostler_thread.h"

namespace quillet {

class TaskHelperInterface {
 public:
  virtual ~TaskHelperInterface() = default;
  virtual bool PostTask(int identifier, const Location& from, Task task);
  virtual bool PostDelayedTask(int identifier, const Location& from, Task task, int delay_ms);
  virtual bool PostTaskAndReply(int identifier, const Location& from, Task task, Task reply);
  virtual bool PostPoolTask(const Location& from, Task task);
  virtual bool PostPoolTaskAndReply(const Location& from, Task task, Task reply);
  virtual bool IsCurrentThread(int identifier);
};

class TaskHelper : public TaskHelperInterface {
 public:
  // Process-wide; deleted by the at-exit manager when there is one.
  static TaskHelper* GetInstance();

  bool PostTask(int identifier, const Location& from, Task task) override;
  bool PostDelayedTask(int identifier, const Location& from, Task task, int delay_ms) override;
  bool PostTaskAndReply(int identifier, const Location& from, Task task, Task reply) override;
  bool PostPoolTask(const Location& from, Task task) override;
  bool PostPoolTaskAndReply(const Location& from, Task task, Task reply) override;
  bool IsCurrentThread(int identifier) override;
};

}  // namespace quillet
