// The window program's --help text: how it is started and the switches it reads. Any thread.
#pragma once

#include <QString>

namespace quillet {

QString WindowUsageText();

}  // namespace quillet
