// The text ids of the supplier-related messages that the window and the command-line program show;
// each is looked up in the current language table. Constants; any thread.
#pragma once

namespace quillet::text_ids {

inline constexpr char kErrServerConn[] = "res_err_server_conn";
inline constexpr char kLowCpu[] = "res_low_cpu";
inline constexpr char kMiddleCpu[] = "res_middle_cpu";
inline constexpr char kHighCpu[] = "res_high_cpu";
inline constexpr char kGetServerInfoFailed[] = "res_get_serverinfo_failed";
inline constexpr char kConnServerOk[] = "res_conn_server_ok";
inline constexpr char kServerRestartTip[] = "res_server_restart_tip";
inline constexpr char kErrServerStarting[] = "res_err_server_starting";
inline constexpr char kOpServerSuccess[] = "res_op_server_success_text";
inline constexpr char kOpServerFailed[] = "res_op_server_failed_text";
inline constexpr char kInputSerial[] = "res_input_serial";
inline constexpr char kGetServerSavesFailed[] = "res_get_server_saves_failed";
inline constexpr char kNoSaveToSelect[] = "res_no_save_to_select";
inline constexpr char kRollbackWarning[] = "res_rollback_warning";
inline constexpr char kDeleteSaveWarning[] = "res_delete_save_warning_text";
inline constexpr char kDeleteSaveSuccess[] = "res_delete_save_success";
// The request is out and the supplier has not answered yet.
inline constexpr char kWaitingForAnswer[] = "res_waiting_for_answer";
// The request was sent completely but no answer came in time: it may still have been carried out.
inline constexpr char kErrNoAnswer[] = "res_err_no_answer";

}  // namespace quillet::text_ids
