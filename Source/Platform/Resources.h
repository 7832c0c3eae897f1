#pragma once
// Files embedded into the program (or a module) under the resource type "ZOLVARES".
// cmake/Resources.cmake puts them there: real PE resources on Windows, a table compiled into
// the binary elsewhere.
#include "Common/Types.h"

namespace Zolva {

class MemoryBlock;

// Copies the embedded file called name (case ignored) out of module (a loaded module's handle;
// null means the program itself) into block. False for an empty name or no such file.
bool LoadResourceBlock(void* module, const char16_t* name, MemoryBlock& block);

// The table a generated embedding source registers at start-up where the system has no
// resources of its own. Names are stored upper-cased.
struct EmbeddedResource {
  const char16_t* name;
  const _byte* begin;
  const _byte* end;
};

struct EmbeddedResourceTable {
  const EmbeddedResource* entries;
  _dword count;
  EmbeddedResourceTable* next; // set by the registration
};

void RegisterEmbeddedResources(EmbeddedResourceTable* table);

} // namespace Zolva
