#include "base/product_info.h"

// The build defines these from the project's version and the desktop entry's id.
#ifndef QUILLET_VERSION
#error "QUILLET_VERSION must come from the build"
#endif
#ifndef QUILLET_DESKTOP_ID
#error "QUILLET_DESKTOP_ID must come from the build"
#endif

namespace quillet {

const char* ProductName() { return "quillet"; }

const char* ProductVersion() { return QUILLET_VERSION; }

const char* DesktopEntryId() { return QUILLET_DESKTOP_ID; }

}  // namespace quillet
