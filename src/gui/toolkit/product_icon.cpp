#include "gui/toolkit/product_icon.h"

#include "base/product_info.h"
#include "gui/toolkit/skin_images.h"

#include <QApplication>

namespace quillet {

QIcon ProductIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QPixmap picture =
        SkinPixmap(QLatin1String(kProductIconImage), QSize(size, size), /*device_pixel_ratio=*/1.0);
    if (!picture.isNull()) icon.addPixmap(picture);
  }
  return icon;
}

void ApplyDesktopIdentity() {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryId()));
  QApplication::setWindowIcon(ProductIcon());
}

}  // namespace quillet
