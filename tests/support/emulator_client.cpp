/*
 * Switches this process's supplier calls to an emulator by overriding the base URL, selecting the
 * service environment again from a bare command line, and setting the user agent the emulator
 * accepts; the restore function returns to the built-in defaults.
 */
#include "support/emulator_client.h"

#include "base/app_config.h"
#include "base/command_line.h"
#include "net/http_lib.h"
#include "service/service_environment.h"

namespace quillet::test {

void UseEmulatorForServiceCalls(const SupplierEmulator& emulator) {
  AppConfig config;
  config.base_url_override = emulator.base_url();
  AppConfig::Set(config);
  SelectServiceEnvironment(CommandLine({QStringLiteral("quillet")}), config);
  libcurlSetUserAgent(SupplierEmulator::ValidUserAgent().toStdString(), "VD");
}

void RestoreDefaultServiceCalls() {
  AppConfig::Set(AppConfig());
  SetServiceEnvironment(ComputeServiceEnvironment(kProductEdition, false, AppConfig()));
}

}  // namespace quillet::test
