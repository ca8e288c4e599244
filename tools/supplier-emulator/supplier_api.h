// The emulated supplier service: answers the eight endpoints of the supplier API, checks each
// request as the service would, applies injected faults, and journals every request. Its handlers
// run on httplib's worker threads; the state, fault table and journal it uses are thread-safe.
#pragma once

#include <httplib.h>

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <string>

#include "capture_server.h"
#include "fault_table.h"
#include "journal.h"
#include "stop_signal.h"
#include "supplier_state.h"

namespace emulator {

struct SupplierApiConfig {
  std::string base_path = "/";  // the service's URLs are this path followed by an endpoint path
  std::string upload_field = "file";  // form field that must carry the upload archive
  QString upload_dir;                 // where uploaded files are kept
};

class SupplierApi {
 public:
  SupplierApi(SupplierApiConfig config, SupplierState& state, FaultTable& faults, Journal& journal,
              StopSignal& stop);

  // Registers the catch-all routes; register the control routes before this.
  void Install(httplib::Server& server);
  // Journals a request that httplib refused before any route saw it.
  void JournalUnhandled(const RawExchange& exchange);

 private:
  struct ReceivedBody;
  struct Answer;

  void Handle(const httplib::Request& request, httplib::Response& response,
              const httplib::ContentReader* reader);
  // `bytes_per_sec` > 0 reads the body no faster than that (a slow link).
  ReceivedBody ReadBody(const httplib::Request& request, const httplib::ContentReader* reader,
                        qint64 bytes_per_sec);
  // The read-rate limit an injected fault sets for the endpoint at `target`; 0 when none.
  // The name of the endpoint `target` addresses, or empty.
  QString EndpointNameOf(const std::string& target) const;
  qint64 BodyReadRate(const std::string& target) const;
  Answer Serve(const std::string& endpoint_name, const ReceivedBody& body, QJsonObject& entry);
  void Send(httplib::Response& response, const Answer& answer);

  SupplierApiConfig config_;
  SupplierState& state_;
  FaultTable& faults_;
  Journal& journal_;
  StopSignal& stop_;
  std::atomic<int> upload_counter_{0};
};

}  // namespace emulator
