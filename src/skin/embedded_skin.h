// The skin archive compiled into the program (library quillet_skin_data, generated from the skin
// folder at build time). Only programs that link quillet_skin_data may call it. Any thread.
#pragma once

#include <QByteArray>

namespace quillet {

// The archive's bytes; they live as long as the program.
QByteArray EmbeddedSkinArchive();

}  // namespace quillet
