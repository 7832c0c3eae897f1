/*
 * Brings a preload pack folder into the data directory. The loader and the .zob and .zoc packs are
 * copied when present. The .zod pack is copied whole when the data directory has none; otherwise
 * the resource manager merges it entry by entry through two hash archives. Only that merge can
 * make the call return false.
 */
#include "launcher/preload/PreloadPack.h"

#include "Common/MemoryBlock.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"
#include "Storage/IDataArchive.h"
#include "Storage/IDataStream.h"
#include "Storage/ResourceManager.h"

namespace Zolva {

namespace {

using StringFormatter::Format;

void CopyIfPresent(const WString& from, const WString& to) {
  if (FileExists(from)) CopyFile(from, to); // a failed copy is not fatal: it is fetched later
}

// Passed to Enumerate through its untyped user pointer so that MergeEntry can reach the manager
// and both archives. It lives on MergePacks' stack only while Enumerate runs.
struct MergeTarget {
  IResourceManager* manager;
  IDataArchive* source;
  IDataArchive* destination;
};

// Every entry of the pack replaces the data directory's entry of the same key.
bool MergeEntry(const char16_t* name, void* user, void*) {
  // Every path returns true, including unreadable entries, so the enumeration always covers the
  // whole pack.
  auto* target = static_cast<MergeTarget*>(user);
  IDataStream* stream = target->source->OpenStream(name);
  if (stream == nullptr) return true; // skipped; the others still merge
  MemoryBlock block;
  if (stream->ReadAll(block, true)) target->destination->Write(name, block.Data(), block.Size(), stream->GetInfo());
  // Released through the manager that opened it, after Write has taken the stream's info.
  target->manager->Release(stream);
  return true;
}

bool MergePacks(const WString& packFile, const WString& dataFile) {
  // A manager the program already has is borrowed, not released: it outlives this call.
  bool borrowed = GetResourceManager() != nullptr;
  // A manager is created even when one already exists. borrowed records what existed before this
  // call, so only a manager this call made is released.
  IResourceManager* manager = CreateResourceManager();
  IDataArchive* source = manager->OpenHashArchive(u"preload-pack", packFile, false, 0, 0);
  IDataArchive* destination = source ? manager->OpenHashArchive(u"preload-data", dataFile, true, 0, 0) : nullptr;
  bool merged = source != nullptr && destination != nullptr;
  if (merged) {
    MergeTarget target{manager, source, destination};
    source->Enumerate(MergeEntry, &target, nullptr);
  }
  // Both archives are closed on every path, destination first, whether or not the merge ran.
  manager->CloseArchive(destination);
  manager->CloseArchive(source);
  if (!borrowed) manager->Release();
  return merged;
}

} // namespace

bool installPreloadPack(const char16_t* packName, const char16_t* dataDirectory) {
  // Null arguments become empty strings, so a null pack name makes paths such as "\zolva3d.lod".
  // For pack "base" and data "D:\g", "base\base.zob" is copied to "D:\g\base.zob".
  const char16_t* pack = packName ? packName : u"";
  WString data(dataDirectory ? dataDirectory : u"");
  CopyIfPresent(Format(u"%ls\\zolva3d.lod", pack), data + u"\\zolva3d.lod");
  for (const char16_t* extension : {u"zob", u"zoc"}) {
    WString name = Format(u"%ls.%ls", pack, extension);
    CopyIfPresent(Format(u"%ls\\%ls", pack, name.CStr()), data + u"\\" + name);
  }
  WString packFile = Format(u"%ls\\%ls.zod", pack, pack);
  // A pack folder without its .zod still counts as success.
  if (!FileExists(packFile)) return true;
  WString dataFile = data + u"\\" + Format(u"%ls.zod", pack);
  // On a first install the pack is copied whole. The copy's result is not checked, so this branch
  // returns true.
  if (!FileExists(dataFile)) {
    CopyFile(packFile, dataFile);
    return true;
  }
  return MergePacks(packFile, dataFile);
}

} // namespace Zolva
