// What both programs print for --version and the help rows of the switches they share. Any
// thread.
#pragma once

#include "base/help_columns.h"

#include <QList>
#include <QString>

namespace quillet {

inline constexpr char kHelpSwitch[] = "help";
inline constexpr char kVersionSwitch[] = "version";

// The description column of both programs' help.
inline constexpr int kHelpColumn = 30;

// "<program> (quillet) 2.13.0" for "quillet-cli", "quillet 2.13.0" for the window program; one
// line.
QString VersionText(const QString& program);

// --api-base-url, --enable-test-environment, --enable-http-proxy and --config.
QList<HelpRow> ServiceSwitchHelp();
// --help and --version.
QList<HelpRow> InformationSwitchHelp();

}  // namespace quillet
