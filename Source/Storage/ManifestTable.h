#pragma once
// ManifestTable: the data of a resource manifest (also the name map of a folder archive):
// entries keyed by the 128-bit name key in insertion order, the group names, the version,
// the total size of the pack the entries describe and a base path.
#include "Storage/OrderedTable.h"
#include "Storage/StorageTypes.h"
#include <vector>

namespace Zolva {

class MemoryBlock;

struct ManifestEntry {
  WString mName;          // normalized
  NameKey mKey;
  int mLength = -1;       // -1: unknown
  int mOffset = -1;       // -1: not inside a pack file
  ResourceInfo mInfo;
  WString mGroup;
};

class ManifestTable {
public:
  _dword mVersion = 0;
  _dword mTotalSize = 0;
  WString mBase;
  OrderedTable<NameKey, ManifestEntry, NameKeyHasher> mEntries;
  std::vector<WString> mGroups;

  void Clear();
  // Updates the entry with the name's key or appends one; the group joins the list when new
  // and the total size grows to cover offset + length.
  void Set(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group);
  const ManifestEntry* Find(const char16_t* name) const;
  bool Remove(const char16_t* name);
  bool HasGroup(const char16_t* group) const;
  void AddGroup(const char16_t* group);

  // The two stored forms. Both clear the table first; LoadBinary only when the magic matches.
  static bool HasBinaryMagic(const MemoryBlock& block);
  bool LoadBinary(const MemoryBlock& block);
  bool LoadText(const MemoryBlock& block);
  // Any form, expanded first when compressed. True when at least one entry was loaded.
  bool Load(const MemoryBlock& block);
  bool SaveText(const char16_t* path) const;
  bool SaveBinary(MemoryBlock& block) const;
};

} // namespace Zolva
