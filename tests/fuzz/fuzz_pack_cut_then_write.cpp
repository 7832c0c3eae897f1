// fuzz-links: zolva_storage
// fuzz-reaches: HashArchive::Open( HashArchive::Write( HashArchive::OpenStream( DataStream::ReadAll(
// Truncated packs followed by writes: a pack of resources from the input, its tail cut by an
// amount the input chooses (and one slot's offset optionally moved), then a new resource is
// written. When the write reports success, the resource must read back after the pack is
// closed and opened again; the resources whose bytes were not cut must read back too.
// Input: byte 0 = resource count (1..4), bytes 1-2 = bytes cut, byte 3 = slot to move (0 none),
// bytes 4-7 = its new offset, rest = resource contents split evenly.
#include "Storage/DataStream.h"
#include "Storage/HashArchive.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zolva;

namespace {

std::string ReadBack(HashArchive& pack, const char16_t* name, bool& found) {
  IDataStream* stream = pack.OpenStream(name);
  found = stream != nullptr;
  MemoryBlock block;
  if (stream && !stream->ReadAll(block, false)) found = false;
  ReleaseStream(stream);
  return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  if (size < 8) return 0;
  static const std::string path = "/tmp/zolva-fuzz-cut-" + std::to_string(getpid()) + ".zod";
  const WString wide = WString::FromUtf8(path.c_str());
  const int count = data[0] % 4 + 1;
  const size_t cut = size_t(data[1] | (data[2] << 8));
  const _dword moved = data[3] % 8;
  const _dword newOffset = _dword(data[4]) | (_dword(data[5]) << 8) | (_dword(data[6]) << 16) | (_dword(data[7]) << 24);
  const std::string rest(reinterpret_cast<const char*>(data + 8), size - 8);
  std::vector<std::string> contents;
  for (int i = 0; i < count; ++i)
    contents.push_back(rest.substr(rest.size() * size_t(i) / size_t(count), rest.size() / size_t(count)));
  std::vector<_qword> ends; // where each resource's chunk ends in the file
  {
    HashArchive pack(nullptr, u"");
    if (!pack.Create(wide, 64)) return 0;
    for (int i = 0; i < count; ++i) {
      const WString name = WString::FromUtf8(("r" + std::to_string(i)).c_str());
      pack.Write(name, contents[size_t(i)].data(), _dword(contents[size_t(i)].size()), ResourceInfo());
      const HashSlot* slot = pack.FindSlot(name);
      ends.push_back(slot ? _qword(slot->mChunkOffset) + slot->mChunkLength : 0);
    }
  }
  std::error_code error;
  const _qword length = std::filesystem::file_size(path, error);
  const _qword kept = cut >= length ? 0 : length - cut;
  std::filesystem::resize_file(path, kept, error);
  if (moved != 0 && kept >= kHashHeaderSize + 64 * kHashSlotSize) {
    FILE* file = std::fopen(path.c_str(), "r+b");
    if (file != nullptr) {
      _byte raw[kHashSlotSize];
      const long at = long(kHashHeaderSize + (moved - 1) * kHashSlotSize);
      if (std::fseek(file, at, SEEK_SET) == 0 && std::fread(raw, 1, kHashSlotSize, file) == kHashSlotSize) {
        HashSlot slot = DecodeHashSlot(raw, moved - 1);
        slot.mChunkOffset = newOffset;
        EncodeHashSlot(slot, moved - 1, raw);
        std::fseek(file, at, SEEK_SET);
        std::fwrite(raw, 1, kHashSlotSize, file);
      }
      std::fclose(file);
    }
  }
  const std::string added = "new resource " + rest.substr(0, 40);
  bool written = false;
  {
    HashArchive pack(nullptr, u"");
    if (pack.Open(wide, true, 0, 0)) written = pack.Write(u"added", added.data(), _dword(added.size()), ResourceInfo());
  }
  HashArchive pack(nullptr, u"");
  if (pack.Open(wide, false, 0, 0)) {
    bool found = false;
    if (written && (ReadBack(pack, u"added", found) != added || !found)) __builtin_trap();
    for (int i = 0; i < count && moved == 0; ++i) {
      if (ends[size_t(i)] == 0 || ends[size_t(i)] > kept) continue; // cut: may be gone
      const WString name = WString::FromUtf8(("r" + std::to_string(i)).c_str());
      if (ReadBack(pack, name, found) != contents[size_t(i)] || !found) __builtin_trap();
    }
  } else if (written) {
    __builtin_trap();
  }
  std::remove(path.c_str());
  return 0;
}
