// One chunk of the archive deflated by a zlib stream that the caller made and reset (a raw
// deflate stream): the chunk's dictionary first when it has one and `use_dictionary` is set, then
// its input, ending with a sync flush (the stream's end for the last chunk), written into
// chunk->output after chunk->output_size, which grows as needed. Used by the thorough and stored
// engines and, where ISA-L is absent, by the fast one. Any thread that owns the stream.
#pragma once

#include "saves/chunk_deflater.h"

#include <zlib.h>

namespace quillet {

// False when zlib refuses the dictionary or the stream is broken.
bool DeflateChunkWithZlib(z_stream* stream, DeflateChunk* chunk, bool use_dictionary);

}  // namespace quillet
