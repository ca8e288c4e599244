// The process-wide service environment: the base URL of every supplier call, the values of the
// "Client-Language" and "Product-Line" headers, the local world-settings file name (handed to the
// settings layer by the window) and the purchase link, chosen once from the edition, the test
// switch and the configuration. Selected on the UI (main) thread before any request; read from any
// thread afterwards.
#pragma once

#include "base/app_config.h"
#include "base/command_line.h"
#include "service/product_edition.h"

#include <QString>

#include <string>

namespace quillet {

struct ServiceEnvironment {
  ProductEdition edition = KestrunEdition;
  std::string api_base_url;
  std::string client_language_value = "en";
  std::string product_line_value = "VD";
  QString local_settings_file_name;
  QString purchase_link;
};

// Pure selection: the "api-base-url" override wins, then the test URL when `test_environment`,
// then the edition's production URL.
ServiceEnvironment ComputeServiceEnvironment(ProductEdition edition, bool test_environment,
                                             const AppConfig& config);
// Computes the environment from the process's command line and configuration and makes it the
// process-wide one.
void SelectServiceEnvironment(const CommandLine& command_line, const AppConfig& config,
                              ProductEdition edition = kProductEdition);
// For tests and tools.
void SetServiceEnvironment(const ServiceEnvironment& environment);

ServiceEnvironment CurrentServiceEnvironment();
std::string ApiBaseUrl();
std::string ClientLanguageValue();
std::string ProductLineValue();

}  // namespace quillet
