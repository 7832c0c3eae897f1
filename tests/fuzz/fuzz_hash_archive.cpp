// fuzz-links: zolva_storage
// Hashed pack open (read-only and writable), enumerate, read every entry, then one write and
// one delete on the writable copy.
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  static const std::string path = "/tmp/zolva-fuzz-pack-" + std::to_string(getpid()) + ".zod";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  WString wide = WString::FromUtf8(path.c_str());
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
