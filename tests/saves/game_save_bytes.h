// Bytes shaped like the game's 1.0 saves for the packing tests, made as
// bench/make_save_folder.py's real-data bodies are (the same kinds of match in the same shares,
// from another random sequence): raw deflate output over input about 0.944 at zlib level 6 and
// 0.958 at igzip level 3 (1.015x zlib's), while igzip levels 1 and 2 and zlib level 1 leave out
// more (2.1 % to 2.4 % larger than zlib level 6's for igzip).
#pragma once

#include <QByteArray>

namespace quillet::testing {

// `size` bytes of the body alone.
QByteArray GameSaveBody(qint64 size, quint32 seed);
// A 1.0 .sav: the two lengths, the magic "PlM" and the save type, then a body of `size` bytes.
QByteArray GameSaveBytes(qint64 size, quint32 seed);

}  // namespace quillet::testing
