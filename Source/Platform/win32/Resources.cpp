#include "Platform/Resources.h"

#include "Common/MemoryBlock.h"

#include <windows.h>

namespace Zolva {

// Windows keeps embedded files as real resources of the module; there is no table.
void RegisterEmbeddedResources(EmbeddedResourceTable*) {}

bool LoadResourceBlock(void* module, const char16_t* name, MemoryBlock& block) {
  if (name == nullptr || *name == 0) return false;
  // A null module is the program itself; the system ignores case in resource names.
  HMODULE handle = static_cast<HMODULE>(module);
  HRSRC resource = FindResourceW(handle, reinterpret_cast<LPCWSTR>(name), L"ZOLVARES");
  if (resource == nullptr) return false;
  DWORD size = SizeofResource(handle, resource);
  HGLOBAL loaded = LoadResource(handle, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  if (size == 0) {
    block.Reset();
    return true;
  }
  return block.Assign(data, size, true);
}

} // namespace Zolva
