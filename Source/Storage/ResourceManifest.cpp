/*
 * Holds two context-wide objects, the resource manifest and a per-type resource cache. Each
 * registers itself in the storage context when built, and unregisters on destruction only if it is
 * still the one registered. The manifest fills its table from a text or binary block, or from a
 * resource loaded through the manager. Loading replaces the old content and sets the version text
 * from the table's version number. The cache maps normalized names to ints in one lazily created
 * table per resource type. Its lookups fall back to the manager's search paths.
 */
#include "Storage/ResourceManifest.h"
#include "Storage/IResourceManager.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"
#include "Common/Assert.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/Time.h"
#include <vector>

namespace Zolva {

ResourceManifest::ResourceManifest() { GetStorageContext().mManifest = this; }

ResourceManifest::~ResourceManifest() {
  if (GetStorageContext().mManifest == this) GetStorageContext().mManifest = nullptr;
}

void ResourceManifest::SetVersion(const char16_t* text) {
  mVersionText = text ? text : u"";
  // A leading version marker is dropped; for example, "v1.2" becomes "1.2".
  mVersionText.Replace(u"v", u"");
}

void ResourceManifest::Clear() {
  mVersionText = WString();
  mTable.Clear();
}

bool ResourceManifest::Load(const MemoryBlock& block) {
  _int64 start = GetPerfCounter();
  // Content is cleared before parsing, so a failed load leaves no stale entries behind.
  Clear();
  bool loaded = mTable.Load(block);
  mVersionText = StringFormatter::Format(u"%u", mTable.mVersion);
  OutputTrace(u"[RM] Load manifest(txt) costs %3.2f ms", PerfElapsedMs(start, GetPerfCounter()));
  return loaded;
}

bool ResourceManifest::LoadBinary(const MemoryBlock& block) {
  // A block without the binary marker is rejected before Clear, so the current content survives.
  if (!ManifestTable::HasBinaryMagic(block)) return false;
  _int64 start = GetPerfCounter();
  Clear();
  bool loaded = mTable.LoadBinary(block);
  mVersionText = StringFormatter::Format(u"%u", mTable.mVersion);
  OutputTrace(u"[RM] Load manifest(bin) costs %3.2f ms", PerfElapsedMs(start, GetPerfCounter()));
  return loaded;
}

bool ResourceManifest::LoadResource(const char16_t* name) {
  IResourceManager* manager = GetStorageContext().mResourceManager;
  if (manager == nullptr) return false;
  MemoryBlock block;
  // The block is loaded expanded and then parsed as the text format.
  if (!manager->Load(name, block, true)) return false;
  return Load(block);
}

bool ResourceManifest::Find(const char16_t* name, int& length, int& offset, ResourceInfo& info, WString& group) {
  const ManifestEntry* entry = mTable.Find(name);
  // On a miss, every output is left untouched.
  if (entry == nullptr) return false;
  length = entry->mLength;
  offset = entry->mOffset;
  info = entry->mInfo;
  group = mTable.GroupOf(*entry);
  return true;
}

bool ResourceManifest::GetLength(const char16_t* name, int& length) {
  const ManifestEntry* entry = mTable.Find(name);
  if (entry == nullptr) return false;
  length = entry->mLength;
  return true;
}

_dword ResourceManifest::Enumerate(ManifestCallback callback, void* user1, void* user2) {
  // A null callback only returns the entry count, without walking the entries.
  if (callback == nullptr) return mTable.Count();
  _dword count = 0;
  // By position, with the entry copied first: a callback that changes the manifest cannot
  // leave the walk holding a moved entry.
  for (_dword position = 0; position < mTable.Positions(); ++position) {
    const ManifestEntry* found = mTable.AtPosition(position);
    if (found == nullptr) continue;
    const ManifestEntry entry = *found;
    callback(entry.mName, entry.mLength, entry.mOffset, entry.mInfo, mTable.GroupOf(entry), user1, user2);
    ++count;
  }
  return count;
}

// ---- cache ----------------------------------------------------------------------------------

ResourceCache::ResourceCache() { GetStorageContext().mCache = this; }

ResourceCache::~ResourceCache() {
  if (GetStorageContext().mCache == this) GetStorageContext().mCache = nullptr;
}

int ResourceCache::Find(_dword restype, const char16_t* name) {
  // A return of 0 covers every miss: a disabled cache, an out-of-range type, a missing table or an
  // unknown name. It therefore cannot be told apart from a stored 0.
  if (!mEnabled) return 0;
  if (!ZOLVA_ASSERT(restype < _MAX_RESCACHE)) return 0;
  // Every enabled lookup counts, but only found names count as hits.
  ++mLookups;
  const Table* table = mTables[restype].get();
  if (table == nullptr) return 0;
  WString normalized = NormalizeResourceName(name);
  auto found = table->find(normalized);
  // Only names without a folder are retried under the manager's search paths, newest first. For
  // example, with search path "data" stored, "menu.xml" is also looked up as the joined "data" and
  // "menu.xml".
  if (found == table->end() && normalized.FindChar(u'\\') < 0) {
    if (IResourceManager* manager = GetStorageContext().mResourceManager) {
      for (_dword i = manager->GetSearchPathCount(); i-- > 0;) {
        WString path = manager->GetSearchPath(i);
        std::vector<char16_t> buffer(path.Length() + normalized.Length() + 8, 0);
        found = table->find(WString(StringFormatter::JoinPath(buffer.data(), path, normalized)));
        if (found != table->end()) break;
      }
    }
  }
  if (found == table->end()) return 0;
  ++mHits;
  return found->second;
}

void ResourceCache::Set(_dword restype, const char16_t* name, int value) {
  if (!mEnabled) return;
  if (!ZOLVA_ASSERT(restype < _MAX_RESCACHE)) return;
  // The table for a type is created on first use. Setting an existing name overwrites its value.
  if (!mTables[restype]) mTables[restype] = std::make_unique<Table>();
  (*mTables[restype])[NormalizeResourceName(name)] = value;
}

bool ResourceCache::Remove(_dword restype, const char16_t* name) {
  if (!ZOLVA_ASSERT(restype < _MAX_RESCACHE)) return false;
  if (!mTables[restype]) return false;
  // Removal works even while the cache is disabled.
  return mTables[restype]->erase(NormalizeResourceName(name)) != 0;
}

_dword ResourceCache::GetCount() {
  _dword count = 0;
  // Types whose table was never created are skipped.
  for (const auto& table : mTables)
    if (table) count += _dword(table->size());
  return count;
}

} // namespace Zolva
