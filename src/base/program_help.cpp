/*
 * Builds the --version line and the help rows for the service and information switches that both
 * programs share, each row pairing a switch term with its description.
 */
#include "base/program_help.h"

#include "base/command_line.h"
#include "base/product_info.h"

namespace quillet {

QString VersionText(const QString& program) {
  const QString product = QString::fromLatin1(ProductName());
  const QString version = QString::fromLatin1(ProductVersion());
  // A program named like the product prints just the product and version; any other name gets the
  // product in parentheses between them.
  if (program == product) return product + QLatin1Char(' ') + version + QLatin1Char('\n');
  return QStringLiteral("%1 (%2) %3\n").arg(program, product, version);
}

QList<HelpRow> ServiceSwitchHelp() {
  auto term = [](const char* name, const char* value) {
    QString text = QStringLiteral("--") + QLatin1String(name);
    // An empty value gives a bare flag such as --name; otherwise the term becomes --name=VALUE.
    if (value[0] != '\0') text += QLatin1Char('=') + QLatin1String(value);
    return text;
  };
  return {
      {term(switches::kApiBaseUrl, "URL"),
       QStringLiteral("talk to this supplier API base URL (https, or http to loopback)")},
      {term(switches::kEnableTestEnvironment, ""),
       QStringLiteral("use the supplier's test environment")},
      {term(switches::kEnableHttpProxy, "ADDR"),
       QStringLiteral("send every call through this proxy")},
      {term(switches::kConfigFile, "FILE"), QStringLiteral("read the configuration from FILE")},
  };
}

QList<HelpRow> InformationSwitchHelp() {
  return {
      {QStringLiteral("--help"), QStringLiteral("print this help and exit")},
      {QStringLiteral("--version"),
       QStringLiteral("print the program's name and version and exit")},
  };
}

}  // namespace quillet
