// fuzz-links: zolva_storage
// The format: docs/formats/manifest.md
// fuzz-reaches: ResourceManifest::Load( ManifestTable::SetNormalized( ResourceManifest::SaveText(
// The text manifest form (any encoding the text reader detects), then a save to text.
#include "Storage/ResourceManifest.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  MemoryBlock block;
  if (size > 0) block.Assign(data, _dword(size), false);
  ResourceManifest manifest;
  if (manifest.Load(block)) {
    static const std::string path = "/tmp/zolva-fuzz-manifest-" + std::to_string(getpid()) + ".txt";
    manifest.SaveText(WString::FromUtf8(path.c_str()));
    std::remove(path.c_str());
  }
  return 0;
}
