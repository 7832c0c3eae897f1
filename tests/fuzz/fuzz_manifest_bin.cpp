// fuzz-links: zolva_storage
// The format: docs/formats/manifest.md
// fuzz-reaches: ResourceManifest::LoadBinary( ManifestTable::SetNormalized( ResourceManifest::SaveBinary(
// The binary manifest form (the magic is forced so every input reaches the parser).
#include "Storage/ResourceManifest.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include <cstring>
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  std::vector<uint8_t> bytes = {'Z', 'O', 'C', '1'};
  bytes.insert(bytes.end(), data, data + size);
  MemoryBlock block;
  block.Assign(bytes.data(), _dword(bytes.size()), false);
  ResourceManifest manifest;
  manifest.LoadBinary(block);
  MemoryBlock saved;
  manifest.SaveBinary(saved);
  ResourceManifest again;
  again.LoadBinary(saved);
  return 0;
}
