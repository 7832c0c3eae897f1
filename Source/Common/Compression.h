#pragma once
// The compressed buffer: a 20-byte header (signature, or signature half plus LZMA properties,
// then the u32 uncompressed size) followed by a zlib stream or a raw LZMA stream without end
// mark. Recognised by its signature, so any block or file can be expanded without being told.
#include "Common/Types.h"

namespace Zolva {

class MemoryBlock;

inline constexpr _dword kCompressedHeaderSize = 20;
inline constexpr _byte kCompressedSignature[16] = {0xF7, 0xF4, 0xE4, 0xC8, 0xCA, 0xD7, 0xD5, 0xC2,
                                                   0xD4, 0xD4, 0xC2, 0xC3, 0xE1, 0xCE, 0xCB, 0xC2};
// LZMA properties (lc 3, lp 0, pb 2, dictionary 16 MiB) and the three zero bytes after them.
inline constexpr _byte kLzmaHeaderProperties[8] = {0x5D, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

// At least 20 bytes and the first 8 equal the signature's first 8.
bool IsCompressed(const void* data, _dword size);

// In place. Both leave a block they cannot handle unchanged and return false; a block that is
// already compressed (Compress) or not compressed (Expand) is left alone with true. Expansion
// gives exactly the stored size or fails: a zlib stream must end there; an LZMA stream (end
// mark or not) is decoded up to there and what follows is not examined. A size the data could
// not possibly hold is refused before anything is allocated.
bool CompressBlock(MemoryBlock& block, bool useLzma);
bool ExpandBlock(MemoryBlock& block);

// Reads: length in = room in buffer, out = bytes read (0 at the end). Writes: length in = bytes
// to write, all of which must be written. Either returns false on failure.
using StreamFunc = bool (*)(void* context, void* buffer, _dword& length);

// Expands one compressed buffer from the reader to the writer through two 64 KiB windows. True
// only when exactly the announced number of bytes was produced and written.
bool ExpandStream(StreamFunc readfunc, void* readdata, StreamFunc writefunc, void* writedata);

} // namespace Zolva
