// Whether a program runs from an installed copy: a "bin" folder whose "../share/applications"
// holds the product's desktop entry (/usr/bin, /usr/local/bin, a package unpacked anywhere).
// An installed program writes nothing beside itself. Any thread.
#pragma once

#include <QString>

namespace quillet {

bool IsInstalledProgramFolder(const QString& folder);

}  // namespace quillet
