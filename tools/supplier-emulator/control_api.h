// The emulator's control API for tests, under the reserved prefix "/__control/": read and set
// the supplier's state, set and clear injected faults, read the journal, reset, shut down.
// Handlers run on httplib's worker threads. Control requests are not journaled.
#pragma once

#include <httplib.h>

#include <functional>

#include "fault_table.h"
#include "journal.h"
#include "supplier_state.h"

namespace emulator {

inline constexpr const char* kControlPrefix = "/__control/";

class ControlApi {
 public:
  ControlApi(SupplierState& state, FaultTable& faults, Journal& journal,
             std::function<void()> request_shutdown);

  // Registers the control routes; call before the supplier API's catch-all routes.
  void Install(httplib::Server& server);

 private:
  SupplierState& state_;
  FaultTable& faults_;
  Journal& journal_;
  std::function<void()> request_shutdown_;
};

}  // namespace emulator
