// The process's switches: "--name" or "--name=value"; other arguments are ignored, and so is every
// switch nobody asks for. Names are matched ignoring case. Set once at start-up, then read-only.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace quillet {

class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(const QStringList& arguments);

  static void Init(const QStringList& arguments);
  // The process's command line as given to Init (empty before).
  static const CommandLine& ForCurrentProcess();

  bool HasSwitch(const QString& name) const;
  // The switch's value; empty when absent or given without "=".
  QString GetSwitchValueASCII(const QString& name) const;
  // Arguments that are not switches, in order (for the command-line program's verbs).
  const QStringList& positional() const { return positional_; }

 private:
  QHash<QString, QString> switches_;
  QStringList positional_;
};

// The switches the program reads.
namespace switches {
inline constexpr char kEnableHttpProxy[] = "enable-http-proxy";
inline constexpr char kEnableTestEnvironment[] = "enable-test-environment";
inline constexpr char kApiBaseUrl[] = "api-base-url";
inline constexpr char kConfigFile[] = "config";
}  // namespace switches

}  // namespace quillet
