/*
 * Builds the skin's product icon at seven sizes and sets it, and the desktop entry id, for the
 * whole application.
 */
#include "gui/toolkit/product_icon.h"

#include "base/product_info.h"
#include "gui/toolkit/skin_images.h"

#include <QApplication>

namespace quillet {

QIcon ProductIcon() {
  return SkinIcon(QLatin1String(kProductIconImage), {16, 24, 32, 48, 64, 128, 256});
}

void ApplyDesktopIdentity() {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryId()));
}

void ApplyProductIcon() { QApplication::setWindowIcon(ProductIcon()); }

}  // namespace quillet
