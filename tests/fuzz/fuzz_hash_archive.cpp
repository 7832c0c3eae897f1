// fuzz-links: zolva_storage
// fuzz-max-len: 16384
// fuzz-reaches: HashArchive::Open( HashArchive::Enumerate( HashArchive::OpenStream( DataStream::ReadAll( HashArchive::Write( HashArchive::Delete(
// The format: docs/formats/hashed-pack.md
// Hashed pack open (read-only and writable), enumerate, read every entry, then one write and
// one delete on the writable copy.
//
// The smallest pack that opens holds a header and 64 slots (4648 bytes), more than random
// inputs of libFuzzer's default length ever reach. So most inputs start from a valid pack the
// harness builds (a few resources whose names and bytes come from the input) and then
// overwrite single bytes of it at input-chosen places: the table, the chunks and the header
// all get damaged while the pack still opens often. The other inputs are taken as the whole
// file, which keeps the header checks themselves under test.
#include "Storage/DataStream.h"
#include "Storage/HashArchive.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zolva;

namespace {
bool Collect(const char16_t* name, void* user, void*) {
  static_cast<std::vector<WString>*>(user)->emplace_back(name);
  return true;
}
void Exercise(HashArchive& pack) {
  std::vector<WString> names;
  pack.Enumerate(Collect, &names, nullptr);
  for (const WString& name : names) {
    IDataStream* stream = pack.OpenStream(name);
    MemoryBlock block;
    if (stream) stream->ReadAll(block, true);
    ReleaseStream(stream);
  }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  return true;
}

// A valid pack from the input's first bytes, then patched: [count] then per resource
// [name length][name][body length][body], then (position: 2 bytes, value: 1 byte) patches.
bool BuildPatchedPack(const std::string& path, const WString& wide, const uint8_t* data, size_t size) {
  size_t at = 0;
  auto take = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  {
    HashArchive pack(nullptr, u"");
    if (!pack.Create(wide, 64)) return false;
    int count = take() % 6;
    for (int i = 0; i < count; ++i) {
      std::string name = "r" + std::to_string(i) + "/";
      for (int n = take() % 12; n > 0; --n) name += char('a' + take() % 28); // also '{' and '|'
      size_t length = take() * 3u;
      std::string body;
      for (size_t b = 0; b < length; ++b) body += char(take());
      pack.Write(WString::FromUtf8(name.c_str()), body.data(), _dword(body.size()), ResourceInfo());
    }
  }
  std::vector<uint8_t> file = ReadFile(path);
  if (file.empty()) return false;
  while (at + 3 <= size) {
    size_t position = (size_t(data[at]) | size_t(data[at + 1]) << 8) % file.size();
    file[position] = data[at + 2];
    at += 3;
  }
  return WriteFile(path, file.data(), file.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  if (size == 0) return 0;
  static const std::string path = "/tmp/zolva-fuzz-pack-" + std::to_string(getpid()) + ".zod";
  WString wide = WString::FromUtf8(path.c_str());
  bool built =
      (data[0] & 3) != 0 ? BuildPatchedPack(path, wide, data + 1, size - 1) : WriteFile(path, data + 1, size - 1);
  if (!built) return 0;
  {
    HashArchive pack(nullptr, u"");
    if (pack.Open(wide, false, 0, 0)) Exercise(pack);
  }
  {
    HashArchive pack(nullptr, u"");
    if (pack.Open(wide, true, 0, 0)) {
      pack.Write(u"fuzz/new.bin", "0123456789", 10, ResourceInfo());
      std::vector<WString> names;
      pack.Enumerate(Collect, &names, nullptr);
      if (!names.empty()) pack.Delete(names.front());
      Exercise(pack);
    }
  }
  std::remove(path.c_str());
  return 0;
}
