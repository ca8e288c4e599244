// What a failed supplier call shows (the common failure report of the login, restart,
// configuration and deletion flows): the server's "error_msg" when the body is an ErrorCommon
// object whose "error_msg" holds some text, else the connection failure text (also for an empty,
// blank or missing "error_msg"). A call whose request went out completely but whose answer did not
// come in time says so instead: the supplier may have acted on it. Pure; any thread.
#pragma once

#include "net/http_lib.h"
#include "service/user_message.h"

#include <string>

namespace quillet {

UserMessage RequestFailureMessage(const std::string& body,
                                  TransferFailure failure = TransferFailure::kNone);

}  // namespace quillet
