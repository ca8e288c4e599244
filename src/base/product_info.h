// The product's name, version and desktop identity as the build gives them: one place in CMake
// for the version the programs print, the user agent carries and the package is named after.
// Constant; any thread.
#pragma once

namespace quillet {

// "quillet".
const char* ProductName();
// "2.13.0": the project version of the build.
const char* ProductVersion();
// The reverse-DNS id of the desktop entry, the icon and the AppStream component
// ("io.github.quillet.Quillet").
const char* DesktopEntryId();

}  // namespace quillet
