// fuzz-links: zolva_storage
// fuzz-reaches: ZipArchive::LoadImage( InflateRaw( MemArchive::OpenStream(
// Zip loading from memory (with and without an extension filter) and reading every entry.
#include "Storage/DataStream.h"
#include "Storage/ZipArchive.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  for (const char16_t* filter : {u"", u"png"}) {
    ZipArchive archive(nullptr, u"", filter);
    archive.LoadImage(data, _dword(size));
    std::vector<WString> names;
    archive.Enumerate(
        [](const char16_t* name, void* user, void*) {
          static_cast<std::vector<WString>*>(user)->emplace_back(name);
          return true;
        },
        &names, nullptr);
    for (const WString& name : names) {
      IDataStream* stream = archive.OpenStream(name);
      MemoryBlock block;
      if (stream) stream->ReadAll(block, false);
      ReleaseStream(stream);
    }
  }
  return 0;
}
