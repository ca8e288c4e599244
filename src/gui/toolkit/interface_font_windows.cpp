/*
 * Replaces the application font's family list, keeping its size and style; Qt uses the first
 * family that is installed.
 */
#include "gui/toolkit/interface_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace quillet {

void UseInterfaceFont() {
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei UI"),
                    QStringLiteral("Liberation Sans")});
  QApplication::setFont(font);
}

}  // namespace quillet
