// What a failed supplier call shows (the common failure report of the login, restart,
// configuration and deletion flows): the server's "error_msg" when the body is an ErrorCommon
// object, else the connection failure text. Pure; any thread.
#pragma once

#include "service/user_message.h"

#include <string>

namespace quillet {

UserMessage RequestFailureMessage(const std::string& body);

}  // namespace quillet
