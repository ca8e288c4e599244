/*
 * One ServiceEnvironment lives in a function-local static, first computed for the built edition
 * with production URLs and a default AppConfig. Every setter and getter locks the same mutex. A
 * selection on the UI thread therefore cannot interleave with a read on a worker thread, and each
 * getter returns a copy.
 */
#include "service/service_environment.h"

#include <QMutex>

namespace quillet {
namespace {

QMutex g_lock;
// Created on first use, so any call before SelectServiceEnvironment gets the built edition's
// defaults.
ServiceEnvironment& Current() {
  static ServiceEnvironment environment =
      ComputeServiceEnvironment(kProductEdition, false, AppConfig());
  return environment;
}

}  // namespace

ServiceEnvironment ComputeServiceEnvironment(ProductEdition edition, bool test_environment,
                                             const AppConfig& config) {
  ServiceEnvironment environment;
  environment.edition = edition;
  QString base_url;
  if (edition == KestrunEdition) {
    base_url = test_environment ? config.test_base_url : config.kestrun_production_base_url;
    environment.local_settings_file_name = QStringLiteral("VardoPalServerConfig.ini");
    environment.purchase_link = config.purchase_url;
  } else {
    base_url = test_environment ? config.test_base_url : config.ostler_production_base_url;
    environment.local_settings_file_name = QStringLiteral("OstPalServerConfig2.ini");
    // The Ostler edition sends empty header values. The defaults "en" and "VD" stay only for
    // Kestrun.
    environment.client_language_value.clear();
    environment.product_line_value.clear();
    environment.purchase_link = config.help_url;
  }
  // A non-empty override replaces whichever URL the edition and the test switch chose.
  if (!config.base_url_override.isEmpty()) base_url = config.base_url_override;
  environment.api_base_url = base_url.toStdString();
  return environment;
}

void SelectServiceEnvironment(const CommandLine& command_line, const AppConfig& config,
                              ProductEdition edition) {
  SetServiceEnvironment(ComputeServiceEnvironment(
      edition, command_line.HasSwitch(QLatin1String(switches::kEnableTestEnvironment)), config));
}

void SetServiceEnvironment(const ServiceEnvironment& environment) {
  QMutexLocker locker(&g_lock);
  Current() = environment;
}

ServiceEnvironment CurrentServiceEnvironment() {
  QMutexLocker locker(&g_lock);
  return Current();
}

std::string ApiBaseUrl() {
  QMutexLocker locker(&g_lock);
  return Current().api_base_url;
}

std::string ClientLanguageValue() {
  QMutexLocker locker(&g_lock);
  return Current().client_language_value;
}

std::string ProductLineValue() {
  QMutexLocker locker(&g_lock);
  return Current().product_line_value;
}
}  // namespace quillet
