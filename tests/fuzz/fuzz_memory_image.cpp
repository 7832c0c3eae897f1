// fuzz-links: zolva_storage
// fuzz-reaches: MemArchive::LoadImage( MemArchive::OpenStream(
// Memory image loading (compressed or plain) and reading back every entry. (Export is left
// out: its LZMA compression costs far more per run than the parser under test.)
#include "Storage/DataStream.h"
#include "Storage/MemArchive.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  MemArchive archive(nullptr, u"", size > 0 && (data[0] & 1) ? u"png" : u"");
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
  return 0;
}
