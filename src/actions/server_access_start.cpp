/*
 * Performs the shared start-up in a fixed order: first the proxy, then the local state, then the
 * user agent built from the operating system, the product identity, the device and the language.
 * StartLocalState selects the service environment first, because the local settings file's name
 * comes from it and the leftover sweep looks for that name.
 */
#include "actions/server_access_start.h"

#include "actions/leftover_copies.h"
#include "base/app_config.h"
#include "base/command_line.h"
#include "net/http_lib.h"
#include "platform/system_info.h"
#include "service/service_environment.h"
#include "settings/local_settings.h"

namespace quillet {

void StartLocalState(const CommandLine& command_line) {
  SelectServiceEnvironment(command_line, AppConfig::Get());
  SetLocalSettingsFileName(CurrentServiceEnvironment().local_settings_file_name);
  // After the local settings file's name is known: its interrupted copies carry that name.
  RemoveLeftoverCopies();
}

void StartServerAccess(const CommandLine& command_line, const QString& language_name) {
  const std::string proxy =
      command_line.GetSwitchValueASCII(QLatin1String(switches::kEnableHttpProxy)).toStdString();
  if (!proxy.empty()) libcurlEnableProxy(proxy);
  StartLocalState(command_line);
  const ProductIdentity& identity = KestrunIdentity();
  libcurlSetUserAgent(BuildUserAgent(SystemInfo::OperatingSystemString(), identity.product_name,
                                     SystemInfo::DeviceIdentifier(), language_name)
                          .toStdString(),
                      identity.product_code.toStdString());
}

}  // namespace quillet
