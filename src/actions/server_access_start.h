// The start-up both programs share before their first supplier call, made once here so that the
// window and quillet-cli can never differ on it: the HTTP proxy given on the command line, the
// service environment (base URLs and the local settings file's name), the user agent, and the
// removal of copies that interrupted writes of earlier runs left. Main thread, once, after the
// configuration is loaded and before any request.
#pragma once

#include <QString>

namespace quillet {

class CommandLine;

// `language_name` is the language the user agent names.
void StartServerAccess(const CommandLine& command_line, const QString& language_name);
// The part of it that a program which never calls the supplier needs: the service environment,
// the local settings file's name and the removal of leftover copies.
void StartLocalState(const CommandLine& command_line);

}  // namespace quillet
