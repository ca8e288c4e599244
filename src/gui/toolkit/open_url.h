// The desktop's way of opening a web address: hands it to the user's browser through Qt's desktop
// services. Registered once at start-up as the process's UrlOpener. UI thread.
#pragma once

#include "platform/open_url.h"

namespace quillet {

class DesktopUrlOpener : public UrlOpener {
 public:
  bool Open(const QString& address) override;
};

}  // namespace quillet
