// Points this process's supplier client at a running supplier emulator: the service layer's base
// URL and the HTTP library's user agent, as a test's set-up needs them before sending supplier
// calls; and puts the built-in configuration back afterwards. Test thread only, before any request
// is sent and after every reply arrived.
#pragma once

#include "support/supplier_emulator.h"

namespace quillet::test {

// The emulator's base URL becomes the configured and selected service address, and the user
// agent one the emulator accepts.
void UseEmulatorForServiceCalls(const SupplierEmulator& emulator);
// The built-in configuration and the product's own service environment again.
void RestoreDefaultServiceCalls();

}  // namespace quillet::test
