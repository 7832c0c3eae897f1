// The format: docs/formats/compressed-buffer.md
// fuzz-reaches: ExpandBlock( LzmaExpander::Step(
// Block expansion of outside bytes. The input supplies everything after the 8 signature bytes
// (the rest of the header, the size and the stream), so every run reaches a decoder.
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <cstring>
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  std::vector<_byte> buffer(kCompressedSignature, kCompressedSignature + 8);
  buffer.insert(buffer.end(), data, data + size);

  MemoryBlock block;
  block.Assign(buffer.data(), _dword(buffer.size()), false);
  const bool compressed = IsCompressed(buffer.data(), _dword(buffer.size()));
  if (ExpandBlock(block)) {
    if (compressed) {
      // Success means exactly the announced size.
      const _dword announced =
          _dword(buffer[16]) | (_dword(buffer[17]) << 8) | (_dword(buffer[18]) << 16) | (_dword(buffer[19]) << 24);
      if (block.Size() != announced) __builtin_trap();
    }
  } else if (block.Data() != buffer.data() || block.Size() != buffer.size()) {
    __builtin_trap(); // a failure must leave the block as it was
  }
  return 0;
}
