// A piece of the archive (a chunk, or a sample of one) deflated by a zlib stream that the caller
// made and reset (a raw deflate stream): the piece's dictionary first when it has one, then its
// input, ending with a sync flush (the stream's end for an entry's last chunk), written into
// `output` after its first `*output_size` bytes; `output` grows as needed. Used by the thorough
// and stored engines and, where ISA-L is absent, by the fast one. Any thread that owns the stream.
#pragma once

#include "saves/chunk_deflater.h"

#include <zlib.h>

#include <vector>

namespace quillet {

// False when zlib refuses the dictionary or the stream is broken.
bool DeflateWithZlib(z_stream* stream, const DeflateInput& input, std::vector<char>* output,
                     int* output_size);

}  // namespace quillet
