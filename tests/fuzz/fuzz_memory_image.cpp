// fuzz-links: zolva_storage
// Memory image loading (compressed or plain), then export and reload of what was loaded.
#include "Storage/MemArchive.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  MemArchive archive(nullptr, u"", size > 0 && (data[0] & 1) ? u"png" : u"");
  archive.LoadImage(data, _dword(size));
  MemoryBlock image;
  archive.Export(image);
  MemArchive again(nullptr, u"", u"");
  again.LoadImage(image.Data(), image.Size());
  return 0;
}
