// Opening a web address in the user's browser. The core asks through OpenUrl; the program with a
// desktop registers the one implementation at start-up (the command-line program registers none).
// Any thread may call OpenUrl; the registered opener decides where the work happens.
#pragma once

#include <QString>

namespace quillet {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands `address` to the desktop's browser; false when the desktop refused it.
  virtual bool Open(const QString& address) = 0;
};

// Registers the process's opener (not owned; it must outlive its use). nullptr unregisters.
void SetUrlOpener(UrlOpener* opener);

// Opens `address`; on failure (or with no opener registered) writes the warning
// "ShellExeHelper url failed " with the result code (0) and returns false.
bool OpenUrl(const QString& address);

}  // namespace quillet
