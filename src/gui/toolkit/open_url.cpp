/*
 * Passes a strictly parsed address that has a scheme to the desktop's browser; anything else
 * returns false.
 */
#include "gui/toolkit/open_url.h"

#include <QDesktopServices>
#include <QUrl>

namespace quillet {

bool DesktopUrlOpener::Open(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace quillet
