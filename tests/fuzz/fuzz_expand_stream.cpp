// The format: docs/formats/compressed-buffer.md
// fuzz-reaches: ExpandStream( ExpandBlock(
// Streaming expansion of outside bytes, fed in pieces of a size the input chooses, checked
// against block expansion of the same bytes: both must agree on success and on the result.
// Input: byte 0 = piece size (1..256), then everything after the 8 signature bytes.
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Zolva;

namespace {

struct Source {
  const std::vector<_byte>* bytes;
  size_t position;
  _dword piece;
};

bool Read(void* context, void* buffer, _dword& length) {
  Source& source = *static_cast<Source*>(context);
  const size_t left = source.bytes->size() - source.position;
  length = _dword(std::min<size_t>({left, length, source.piece}));
  std::memcpy(buffer, source.bytes->data() + source.position, length);
  source.position += length;
  return true;
}

bool Write(void* context, void* buffer, _dword& length) {
  auto& output = *static_cast<std::vector<_byte>*>(context);
  // Never more than the largest output the block decoder could be asked for.
  if (output.size() + length > 0x10000000) return false;
  output.insert(output.end(), static_cast<_byte*>(buffer), static_cast<_byte*>(buffer) + length);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  if (size < 1) return 0;
  const _dword piece = _dword(data[0]) + 1;
  std::vector<_byte> buffer(kCompressedSignature, kCompressedSignature + 8);
  buffer.insert(buffer.end(), data + 1, data + size);

  Source source{&buffer, 0, piece};
  std::vector<_byte> streamed;
  const bool streamOk = ExpandStream(Read, &source, Write, &streamed);

  MemoryBlock block;
  block.Assign(buffer.data(), _dword(buffer.size()), false);
  const bool blockOk = IsCompressed(buffer.data(), _dword(buffer.size())) && ExpandBlock(block);
  if (streamOk != blockOk) __builtin_trap();
  if (streamOk && (streamed.size() != block.Size() ||
                   (block.Size() > 0 && std::memcmp(streamed.data(), block.Data(), block.Size()) != 0)))
    __builtin_trap();
  return 0;
}
