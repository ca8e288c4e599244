/*
 * Leaves the application font as the desktop sets it.
 */
#include "gui/toolkit/interface_font.h"

namespace quillet {

void UseInterfaceFont() {}

}  // namespace quillet
