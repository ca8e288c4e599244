// Whether a program runs from an installed copy: a "bin" folder whose "../share/applications"
// holds the product's desktop entry (/usr/bin, /usr/local/bin, a package unpacked anywhere), or the
// folder the Windows installer filled, which holds its uninstaller. An installed program writes
// nothing beside itself; a build or portable copy (the Windows zip) may. Any thread.
#pragma once

#include <QString>

namespace quillet {

// The file name of the uninstaller that the Windows installer writes into the program folder
// (packaging/windows/quillet.nsi).
inline constexpr char kWindowsUninstallerName[] = "uninstall.exe";

bool IsInstalledProgramFolder(const QString& folder);

}  // namespace quillet
