#include "Platform/Resources.h"

#include "Common/MemoryBlock.h"

#include <atomic>
#include <dlfcn.h>

namespace Zolva {

namespace {

// Every table the generated embedding sources of this image registered at start-up.
std::atomic<EmbeddedResourceTable*> gTables{nullptr};

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool SameName(const char16_t* a, const char16_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  return *a == *b;
}

} // namespace

void RegisterEmbeddedResources(EmbeddedResourceTable* table) {
  if (table == nullptr) return;
  EmbeddedResourceTable* head = gTables.load();
  do {
    table->next = head;
  } while (!gTables.compare_exchange_weak(head, table));
}

} // namespace Zolva

// A loaded module answers with its own tables through this name (see LoadResourceBlock).
extern "C" __attribute__((visibility("default"))) const Zolva::EmbeddedResourceTable* ZolvaEmbeddedResources() {
  return Zolva::gTables.load();
}

namespace Zolva {

bool LoadResourceBlock(void* module, const char16_t* name, MemoryBlock& block) {
  if (name == nullptr || *name == 0) return false;

  const EmbeddedResourceTable* tables = nullptr;
  if (module == nullptr) {
    tables = gTables.load();
  } else {
    // dlsym on a handle searches that module (and its dependencies), not the program.
    using TablesFunc = const EmbeddedResourceTable* (*)();
    auto tablesOf = reinterpret_cast<TablesFunc>(dlsym(module, "ZolvaEmbeddedResources"));
    if (tablesOf == nullptr) return false;
    tables = tablesOf();
  }

  for (const EmbeddedResourceTable* table = tables; table != nullptr; table = table->next) {
    for (_dword i = 0; i < table->count; ++i) {
      const EmbeddedResource& entry = table->entries[i];
      if (!SameName(entry.name, name)) continue;
      _dword size = _dword(entry.end - entry.begin);
      if (size == 0) {
        block.Reset();
        return true;
      }
      return block.Assign(entry.begin, size, true);
    }
  }
  return false;
}

} // namespace Zolva
