// fuzz-reaches: ExpandBlock( ExpandStream( LzmaExpander::Step(
// Size headers against stream lengths: a sound buffer of the input's bytes, then one change
// the input chooses (another stored size, bytes left over, the stream cut short). Block and
// streaming expansion must both accept exactly the sound buffer, giving back the bytes, and
// refuse every change.
// Input: byte 0 = form (bit 0: LZMA) and change (bits 1-3), bytes 1-2 = amount, rest = content.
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
  output.insert(output.end(), static_cast<_byte*>(buffer), static_cast<_byte*>(buffer) + length);
  return true;
}

void SetSize(std::vector<_byte>& buffer, _dword size) {
  for (int i = 0; i < 4; ++i) buffer[16 + size_t(i)] = _byte(size >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  if (size < 3 || size > 8192) return 0;
  const bool lzma = (data[0] & 1) != 0;
  const int change = (data[0] >> 1) & 7; // 0 none, 1 larger, 2 smaller, 3 left over, 4 cut, else none
  const _dword amount = _dword(data[1] | (data[2] << 8)) + 1;
  const std::vector<_byte> content(data + 3, data + size);

  MemoryBlock block;
  if (!content.empty()) block.Assign(content.data(), _dword(content.size()), true);
  if (!CompressBlock(block, lzma)) return 0;
  std::vector<_byte> buffer(block.Data(), block.Data() + block.Size());
  bool sound = true;
  switch (change) {
    case 1:
      SetSize(buffer, _dword(content.size()) + amount);
      sound = false;
      break;
    case 2:
      if (amount > content.size()) return 0;
      SetSize(buffer, _dword(content.size()) - amount);
      sound = false;
      break;
    case 3:
      buffer.insert(buffer.end(), std::min<_dword>(amount, 64), _byte(amount));
      sound = false;
      break;
    case 4:
      if (amount > buffer.size() - kCompressedHeaderSize) return 0;
      buffer.resize(buffer.size() - amount);
      sound = false;
      break;
    default:
      break;
  }

  MemoryBlock copy;
  copy.Assign(buffer.data(), _dword(buffer.size()), true);
  const bool blockOk = ExpandBlock(copy);
  Source source{&buffer, 0, _dword(amount % 300) + 1};
  std::vector<_byte> streamed;
  const bool streamOk = ExpandStream(Read, &source, Write, &streamed);
  if (blockOk != sound || streamOk != sound) __builtin_trap();
  if (sound && (streamed != content || copy.Size() != content.size() ||
                (!content.empty() && std::memcmp(copy.Data(), content.data(), content.size()) != 0)))
    __builtin_trap();
  return 0;
}
